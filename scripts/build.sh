#!/usr/bin/env bash
# Configures and builds the default tree in build/ (Ninja, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# KORVANE_WERROR=ON (as CI sets it) makes every warning, -Wshadow included, an error.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_WERROR="${KORVANE_WERROR:-OFF}" "${launcher[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
