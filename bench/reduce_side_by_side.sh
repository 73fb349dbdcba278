#!/usr/bin/env bash
# `korvane-cli image reduce` (default: refined palette, edge-aware diffusion) side by side with
# pngquant (`pngquant 256`, dithered) and ImageMagick (`convert -dither FloydSteinberg -colors
# 256`) on a set of ten pictures from 256x256 to 2048x2048: skins from a real package (the Nali
# Cow's, resampled to more colours), the demo's textures resampled, plasma gradients and
# photographs. Prints each one's PSNR against the 24-bit source and the whole-process wall
# times from paired runs (farm-bench --vs: ours and the peer alternated, medians), with the
# load average. Measures; never fails.
#   bench/reduce_side_by_side.sh [KORVANE_CLI] [RUNS]
# Needs pngquant, ImageMagick (convert, compare) and farm-bench; the packaged skins come from
# $KORVANE_FIXTURES or ../shared/fixtures beside the source (left out, with a note, when absent).
# The photographs are the two JPEG pictures of the Rust toolchain's documentation when
# installed, else ImageMagick's built-in rose enlarged.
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
# The median of A/B wall (ours over the peer) from one paired farm-bench call, and ours' median wall.
paired() {
  farm-bench -n "$runs" --timeout 600 --vs "$2" -- "${@:3}" 2>&1 |
    awk -v label="$1" '/^A wall s/ {a = $5} /^A\/B wall/ {r = $4} END {printf "%s %s %s\n", label, a, r}'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors; runs per pair: $runs"
printf "%-20s %8s %8s %8s %8s %9s %9s %9s\n" picture ours pngquant magick vs_pngq ours_s x_pngq x_magick
for src in "$set_dir"/*.png; do
  name=$(basename "$src" .png)
  "$cli" image reduce "$src" "$work/ours.png" >/dev/null
  pngquant 256 --force --output "$work/pq.png" "$src"
  "$im" "$src" -dither FloydSteinberg -colors 256 "PNG8:$work/im.png"
  ours=$(psnr "$src" "$work/ours.png")
  pq=$(psnr "$src" "$work/pq.png")
  mg=$(psnr "$src" "$work/im.png")
  read -r _ ours_s vs_pq < <(paired pq "pngquant 256 --force --output $work/pq.png $src" "$cli" image reduce "$src" "$work/ours.png")
  read -r _ _ vs_im < <(paired im "$im $src -dither FloydSteinberg -colors 256 PNG8:$work/im.png" "$cli" image reduce "$src" "$work/ours.png")
  printf "%-20s %8s %8s %8s %+8.2f %9s %8.1fx %8.1fx\n" "$name" "$ours" "$pq" "$mg" "$(echo "$ours - $pq" | bc)" "$ours_s" \
    "$(echo "1 / $vs_pq" | bc -l)" "$(echo "1 / $vs_im" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
