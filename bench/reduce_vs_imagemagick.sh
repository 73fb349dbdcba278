#!/usr/bin/env bash
# `korvane-cli image reduce` against ImageMagick's `convert -dither FloydSteinberg -colors 256`
# on blurred plasma pictures of 256x256 and 1024x1024 (made by ImageMagick, fixed seed), both
# reading and writing BMP: PSNR of each against the picture, and whole-process times.
#   bench/reduce_vs_imagemagick.sh [KORVANE_CLI] [RUNS]
# Needs ImageMagick's convert and compare (apt-get install imagemagick). Measures; never fails.
# Figures (best of 9 in each of five runs, ours and ImageMagick alternated, 15 cores shared
# with fuzzing and other builds, load average 6.4-13.6, December 2026), against ImageMagick
# 6.9.11 (30.24 dB at 256x256, 29.09 dB at 1024x1024; it took 0.13-0.19 s and 0.33-0.45 s):
#   256x256:   31.47 dB (+1.22 dB), 0.022-0.032 s, 4.4-6.4x faster (median 6.2x); one thread.
#   1024x1024: 30.04 dB (+0.96 dB), 0.069-0.092 s, 4.3-5.7x faster (median 4.9x); the ditherer
#              shared the picture among 4 threads, each starting from a copy of the search
#              cells the palette's tuning built. The same runs of the code before that copy:
#              0.071-0.102 s, 3.3-4.9x (median 4.5x); at 256x256 4.5-6.1x (median 5.9x). The
#              gain (2-4 ms of building per dither thread) is smaller than the machine's noise.
#   In one process at 1024x1024 (medians of 15, load average 5-9): reading 6 ms, the palette
#   30-37 ms (colour count beside the variance splits 8-9, refinement passes 11-14, tuning
#   9-10), dithering 15-17 ms, the durable write 3 ms.
#   On the machine without other work (load average 2-6), 1024x1024, medians of 30 alternated
#   whole-process runs: ImageMagick 351-360 ms; ours 70-72 ms on 4 dither threads (5.0x) and
#   63-64 ms on 8 (5.5-5.7x), the same bytes; so the ditherer now takes up to 8.
#   Tried and dropped under load: 6 or 8 dither threads (slower there), a finer 32-level search grid
#   (slower), colour counting and refinement passes on 4 threads (no gain: each thread builds
#   its own cells and tables, and the splits take as long as the count), two running minima in
#   the nearest-entry search, a branch-free filter of the cell lists (neither measurably faster).
#   Before the refinement round: +0.86 dB and 3.3-4.5x at 256x256, +0.43 dB and 3.5-4.4x at
#   1024x1024.
# Our times include writing the result durably (file and folder synced before the rename).
set -u
cli=${1:-build/korvane-cli}
runs=${2:-5}
im=$(command -v convert-im6.q16 || command -v convert)
cmp=$(command -v compare-im6.q16 || command -v compare)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of several runs of a command, in seconds.
best() {
  local best=999 start end
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{t = $2 - $1; printf "%.3f", (t < $3) ? t : $3}')
  done
  echo "$best"
}

printf "%-6s %10s %10s %10s %9s %9s %9s %7s\n" size im_dB ours_dB plain_dB im_s ours_s plain_s speedup
for size in 256 1024; do
  src=$work/plasma$size.bmp
  "$im" -size ${size}x${size} -seed 4 plasma:fractal -blur 0x2 -type TrueColor "$src"
  "$im" "$src" -dither FloydSteinberg -colors 256 -type Palette "$work/im.bmp"
  "$cli" image reduce "$src" "$work/ours.bmp" >/dev/null
  "$cli" image reduce "$src" "$work/plain.bmp" --no-refine >/dev/null
  psnr() { "$cmp" -metric PSNR "$src" "$1" null: 2>&1 | awk '{print $1}'; }
  t_im=$(best "$im" "$src" -dither FloydSteinberg -colors 256 -type Palette "$work/im.bmp")
  t_ours=$(best "$cli" image reduce "$src" "$work/ours.bmp")
  t_plain=$(best "$cli" image reduce "$src" "$work/plain.bmp" --no-refine)
  printf "%-6s %10s %10s %10s %9s %9s %9s %7s\n" "$size" "$(psnr "$work/im.bmp")" "$(psnr "$work/ours.bmp")" \
    "$(psnr "$work/plain.bmp")" "$t_im" "$t_ours" "$t_plain" "$(echo "$t_im $t_ours" | awk '{printf "%.1fx", $1 / ($2 > 0 ? $2 : 0.001)}')"
done
