#!/usr/bin/env bash
# `korvane-cli image reduce` (default: refined palette, edge-aware diffusion) side by side with
# pngquant (`pngquant 256`, dithered) and ImageMagick (`convert -dither FloydSteinberg -colors
# 256`) on a set of ten pictures from 256x256 to 2048x2048: skins from a real package (the Nali
# Cow's, resampled to more colours), the demo's textures resampled, plasma gradients and
# photographs. Prints each one's PSNR against the 24-bit source and the whole-process wall
# times from paired runs (farm-bench --vs: ours and the peer alternated, medians), with the
# load average. Measures; never fails.
#   bench/reduce_side_by_side.sh [KORVANE_CLI] [RUNS]
# Our times include the durable write (file and folder synced before the rename); run with
# TMPDIR=/dev/shm to keep a busy disk out of the figures.
# Needs pngquant, ImageMagick (convert, compare) and farm-bench; the packaged skins come from
# $KORVANE_FIXTURES or ../shared/fixtures beside the source (left out, with a note, when absent).
# The photographs are the two JPEG pictures of the Rust toolchain's documentation when
# installed, else ImageMagick's built-in rose enlarged.
# Figures (January 2027, 15 processors shared with seven other builds, load average 28-64,
# TMPDIR=/dev/shm, 3 pairs each; pngquant 2.17.0, ImageMagick 6.9.11). Before (spinning dither
# threads, palette refined from cells of 4 levels, full diffusion) -> after:
#   picture          dB before -> after (pngquant)   cpu s before -> after  x ImageMagick wall, after
#   cow_1024         41.81 -> 45.01 (44.81)           1.510 -> 0.145         3.0x
#   dsrt_head_256    46.18 -> 58.87 (57.24)           0.017 -> 0.027         6.4x
#   photo_a_1024     32.91 -> 36.07 (35.75)           1.501 -> 0.195         3.6x
#   photo_b_2048     37.35 -> 40.00 (38.48)           4.011 -> 0.737         2.5x
#   plasma_1024      30.00 -> 31.51 (30.85)           1.149 -> 0.229         3.8x
#   plasma_2048      29.57 -> 31.18 (30.34)           4.273 -> 0.822         3.6x
#   plasma_256       31.47 -> 33.08 (32.51)           0.028 -> 0.048         3.8x
#   stel_body_256    46.65 -> 52.79 (51.85)           0.017 -> 0.028         5.5x
#   stel_legs_512    46.68 -> 60.18 (58.49)           0.077 -> 0.076         3.7x
#   warcow_512       42.79 -> 45.09 (45.05)           0.052 -> 0.072         3.9x
# Later (same month, load average 40-46, TMPDIR=/dev/shm, 3 pairs each), with the AVX2
# ditherer and zlib level 2 for the written PNG (the same pixels; files 2-12 % larger):
#   picture          cpu s   x ImageMagick wall/cpu   x pngquant wall/cpu
#   cow_1024         0.091   7.2x / 7.0x              31.2x / 62.9x
#   dsrt_head_256    0.019   6.8x / 7.6x               4.7x / 12.3x
#   photo_a_1024     0.124   6.3x / 6.3x              82.0x / 204x
#   photo_b_2048     0.422   5.5x / 5.4x              14.4x / 38.2x
#   plasma_1024      0.153   5.6x / 5.2x               101x / 263x
#   plasma_2048      0.539   4.9x / 4.9x              38.0x / 156x
#   plasma_256       0.035   5.4x / 5.1x              40.8x / 167x
#   stel_body_256    0.020   6.7x / 7.3x               9.6x / 48.1x
#   stel_legs_512    0.039   6.2x / 6.0x               2.8x / 8.7x
#   warcow_512       0.045   6.1x / 5.5x              18.7x / 67.6x
# plasma_2048 spends about half its time reading the 18 MB source (libpng's row filters and
# zlib), which ImageMagick pays too.
# pngquant's OpenMP threads spin on a loaded machine (84 s of CPU for one 2048x2048 picture),
# so its ratios here (1.2x-39x wall) say more about the load than about the method.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$here/build/korvane-cli}")
runs=${2:-3}
fixtures=${KORVANE_FIXTURES:-$here/../shared/fixtures}
im=$(command -v convert-im6.q16 || command -v convert)
cmp=$(command -v compare-im6.q16 || command -v compare)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set_dir=$work/set
mkdir -p "$set_dir"
truecolour=(-filter Lanczos -type TrueColor -define png:color-type=2 -strip)

if [ -f "$fixtures/ut99/epiccustommodels.u" ]; then
  "$cli" package textures "$fixtures/ut99/epiccustommodels.u" "$work/cow" >/dev/null
  "$im" "$work/cow/TCowMeshSkins.T_cow_1.png" -resize 1024x1024! "${truecolour[@]}" "$set_dir/cow_1024.png"
  "$im" "$work/cow/TCowMeshSkins.warcow.png" -resize 512x512! "${truecolour[@]}" "$set_dir/warcow_512.png"
else
  echo "note: no $fixtures/ut99/epiccustommodels.u (set KORVANE_FIXTURES): the Nali Cow's skins are left out"
fi
"$cli" demo "$work/demo" >/dev/null
textures=$work/demo/DemoTextures
"$im" "$textures/stel_body.bmp" -resize 300x300! -resize 256x256! "${truecolour[@]}" "$set_dir/stel_body_256.png"
"$im" "$textures/dsrt_head.bmp" -resize 300x300! -resize 256x256! "${truecolour[@]}" "$set_dir/dsrt_head_256.png"
"$im" "$textures/stel_legs.bmp" -resize 512x512! "${truecolour[@]}" "$set_dir/stel_legs_512.png"
for size in 256 1024 2048; do
  "$im" -size ${size}x${size} -seed 4 plasma:fractal -blur 0x2 "${truecolour[@]}" "$set_dir/plasma_$size.png"
done
photos=$(ls ~/.rustup/toolchains/*/share/doc/rust/html/embedded-book/assets/{f3.jpg,verify.jpeg} 2>/dev/null | head -2)
if [ -n "$photos" ]; then
  set -- $photos
  "$im" "$1" -resize 1024x1024! "${truecolour[@]}" "$set_dir/photo_a_1024.png"
  [ $# -gt 1 ] && "$im" "$2" -resize 2048x2048! "${truecolour[@]}" "$set_dir/photo_b_2048.png"
else
  "$im" rose: -resize 1024x1024! "${truecolour[@]}" "$set_dir/photo_rose_1024.png"
fi

psnr() { "$cmp" -metric PSNR "$1" "$2" null: 2>&1 | awk '{printf "%.2f", $1}'; }
# From one paired farm-bench call: ours' median wall and CPU seconds, and the medians of the
# pair-by-pair ratios ours / peer of wall and of CPU time.
paired() {
  farm-bench -n "$runs" --timeout 600 --vs "$1" -- "${@:2}" 2>&1 |
    awk '/^A wall s/ {w = $5} /^A cpu s/ {c = $5} /^A\/B wall/ {rw = $4} /^A\/B cpu/ {rc = $4}
         END {printf "%s %s %s %s\n", w, c, rw, rc}'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors; runs per pair: $runs"
# dB: PSNR of ours, pngquant's, ImageMagick's; wall/cpu: ours, seconds; x: how many times
# faster ours is than the peer, pair by pair (medians), whole-process wall and CPU time.
printf "%-18s %7s %7s %7s %7s %7s %7s %8s %8s %8s %8s\n" picture ours_dB pngq_dB im_dB vs_pngq wall cpu \
  xpq_wall xpq_cpu xim_wall xim_cpu
for src in "$set_dir"/*.png; do
  name=$(basename "$src" .png)
  "$cli" image reduce "$src" "$work/ours.png" >/dev/null
  pngquant 256 --force --output "$work/pq.png" "$src"
  "$im" "$src" -dither FloydSteinberg -colors 256 "PNG8:$work/im.png"
  ours=$(psnr "$src" "$work/ours.png")
  pq=$(psnr "$src" "$work/pq.png")
  mg=$(psnr "$src" "$work/im.png")
  read -r wall cpu pq_wall pq_cpu < <(paired "pngquant 256 --force --output $work/pq.png $src" "$cli" image reduce "$src" "$work/ours.png")
  read -r _ _ im_wall im_cpu < <(paired "$im $src -dither FloydSteinberg -colors 256 PNG8:$work/im.png" "$cli" image reduce "$src" "$work/ours.png")
  printf "%-18s %7s %7s %7s %+7.2f %7s %7s %7.1fx %7.1fx %7.1fx %7.1fx\n" "$name" "$ours" "$pq" "$mg" "$(echo "$ours - $pq" | bc)" \
    "$wall" "$cpu" "$(echo "1 / $pq_wall" | bc -l)" "$(echo "1 / $pq_cpu" | bc -l)" "$(echo "1 / $im_wall" | bc -l)" \
    "$(echo "1 / $im_cpu" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
