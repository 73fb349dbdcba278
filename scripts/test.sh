#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite (core, GUI under Xvfb, CLI,
# fuzz corpus replay).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
