#!/usr/bin/env bash
# Installs what is missing, builds, writes the bundled demo (a player model made by code, its
# mesh package, model extension and an example skin project) into build/demo, compiles the
# project into the game's files, and opens it in the desktop program when a display exists.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
./scripts/build.sh
home="$PWD/build/demo"
./build/korvane-cli demo "$home"
project=$(ls "$home"/*.kvr | head -n 1)
./build/korvane-cli compile "$project" --home "$home"
echo
echo "The demo skin package and its INT file are in $home."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the demo project in Korvane..."
  exec ./build/korvane --home "$home" "$project"
else
  echo "No display: open it later with ./build/korvane --home $home $project"
fi
