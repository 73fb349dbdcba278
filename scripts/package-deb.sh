#!/usr/bin/env bash
# Builds the default tree and makes the Debian package build/korvane_<version>_<arch>.deb.
# Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >&2
rm -f build/korvane_*.deb
(cd build && cpack -G DEB >&2)
ls "$PWD"/build/korvane_*.deb
