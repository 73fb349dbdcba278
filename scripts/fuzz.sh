#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan/UBSan) and runs each for a few seconds on a
# copy of its seed corpus. Fails on any crash. Usage: fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DKORVANE_GUI=OFF -DKORVANE_TESTS=ON -DKORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); short=${name#fuzz_}
  work=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$short" ]; then cp -r "tests/fuzz/corpus/$short/." "$work/"; fi
  # The package-built targets turn every input byte into objects to read, convert and play: a
  # few KB reach every branch, and longer inputs only slow each run down.
  case "$short" in
    package|package_models|preview_mesh|mesh|properties|bytecode|script_class|texture) max_len=8192 ;;
    *) max_len=65536 ;;
  esac
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=0 -artifact_prefix="build-fuzz/$name-" "$work" >"build-fuzz/$name.log" 2>&1; then
    echo "fuzz: $name FAILED (see build-fuzz/$name.log)"; tail -n 40 "build-fuzz/$name.log"; status=1
  fi
  rm -rf "$work"
done
exit $status
