#!/usr/bin/env bash
# Installs what is missing, builds, and shows what the program does on the bundled demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
./scripts/build.sh
./build/korvane-cli --version
./build/korvane-cli --help
