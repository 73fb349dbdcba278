#!/usr/bin/env bash
# Whole-process time of `korvane-cli render --all-skins --size 256x256` over the demo project
# grown to 24 skins (its two skins' textures taken in turn), with no display server: loading
# the project, making its palettes, one EGL context, 24 pictures drawn, encoded and written
# durably. Aim: under 2 s on llvmpipe. Also one picture alone and a 36-step turntable GIF.
#   bench/render_many_skins.sh [KORVANE_CLI] [RUNS]
# Needs farm-bench (whole-process timing). Measures; never fails.
# Figures (medians of 7, EGL surfaceless on llvmpipe, 15 cores shared with seven other builds
# and test runs, load average 55-60, January 2027; min-max in brackets):
#   24 skins at 256x256: wall 1.64 s (1.36-4.17), cpu 0.84 s, peak 111 MiB; about 0.4 s of the
#     wall is the 24 durable writes (file and folder synced), the rest waiting for a processor.
#   one picture at 256x256: wall 0.48 s (0.43-1.22), cpu 0.26 s.
#   turntable of 36 steps at 256x256: wall 0.71 s (0.60-0.78), cpu 0.39 s; the GIF 89,552 bytes.
# In one process (bench_render_gl): one picture 3.1-3.9 ms at 256x256, 9-12 ms at 480x640;
# the 24 skins 0.85-0.92 s, 24 ms of processor per picture, most of it the textures made
# for each skin, not the drawing.
set -u
cli=${1:-build/korvane-cli}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" demo "$work/home" >/dev/null || exit 0
project="$work/home/KorvaneDemoSkins_Demo.kvr"
# The [Groups] section and the skins' sections replaced by 24 skins s00..s23.
awk 'BEGIN { keep = 1 } /^\[Groups\]/ { keep = 0 } keep { print }' "$project" >"$work/grown.kvr"
{
  printf '[Groups]\r\n'
  for i in $(seq 0 23); do printf 's%02d=Skin %d\r\n' "$i" "$i"; done
  for i in $(seq 0 23); do
    from=dsrt; [ $((i % 2)) -eq 1 ] && from=stel
    for part in 1:body 2:head 3:legs 5:talk; do
      printf '[s%02d#%s#< Default > ()]\r\nDescription=< Default >\r\nFilename=DemoTextures/%s_%s.bmp\r\n' \
        "$i" "${part%%:*}" "$from" "${part#*:}"
    done
  done
} >>"$work/grown.kvr"
mv "$work/grown.kvr" "$project"
mkdir -p "$work/out"
common=(env -u DISPLAY -u WAYLAND_DISPLAY "$cli" render "$project" --home "$work/home")
echo "== 24 skins at 256x256 (24 pictures)"
farm-bench -n "$runs" -- "${common[@]}" --all-skins --size 256x256 -o "$work/out/t.png"
echo "== one picture at 256x256"
farm-bench -n "$runs" -- "${common[@]}" --skin s00 --size 256x256 -o "$work/out/one.png"
echo "== turntable of 36 steps at 256x256 (GIF)"
farm-bench -n "$runs" -- "${common[@]}" --skin s00 --turntable 36 --size 256x256 -o "$work/out/spin.gif"
ls -l "$work/out/spin.gif" | awk '{ print "turntable GIF: " $5 " bytes" }'
