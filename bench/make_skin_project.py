#!/usr/bin/env python3
"""A skin project of many textures for measuring compile and open-package from outside.

  bench/make_skin_project.py DIR --textures N [--size S] [--hires] [--cli build/korvane-cli]

Writes the demo model into DIR (korvane-cli demo), N distinct pictures of S x S (ImageMagick
plasma, fixed seeds, cut from larger pictures) and DIR/Bench.kvr naming them: skins of the
demo model's body, head and legs sections, three textures a skin. --hires turns on
"High-resolution textures", so pictures larger than the sections' 256 x 256 give a
compressed chain each. Then measure, for instance:
  /usr/bin/time -v build/korvane-cli compile DIR/Bench.kvr --home DIR --yes
  /usr/bin/time -v build/korvane-cli open-package DIR/BenchSkins.utx -o DIR/opened --home DIR
"""
import argparse
import os
import subprocess
import sys


def skin_code(i):
    letters = ""
    for _ in range(3):
        letters = chr(ord("a") + i % 26) + letters
        i //= 26
    return "b" + letters


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--textures", type=int, required=True)
    ap.add_argument("--size", type=int, default=256)
    ap.add_argument("--hires", action="store_true")
    ap.add_argument("--cli", default="build/korvane-cli")
    args = ap.parse_args()
    if os.path.exists(args.dir) and os.listdir(args.dir):
        sys.exit(f"{args.dir} exists and is not empty")
    subprocess.run([args.cli, "demo", args.dir], check=True, stdout=subprocess.DEVNULL)
    pictures = os.path.join(args.dir, "Pictures")
    os.makedirs(pictures)
    # One large plasma gives (4096 / size)^2 pictures, capped so a small count stays quick.
    side = min(4096, args.size * max(1, int((args.textures ** 0.5) + 1)))
    side = max(args.size, side - side % args.size)
    per_source = (side // args.size) ** 2
    made, seed = 0, 1
    while made < args.textures:
        subprocess.run(["convert", "-size", f"{side}x{side}", "-seed", str(seed), "plasma:fractal", "-blur", "0x2",
                        "-crop", f"{args.size}x{args.size}", "+repage", "-type", "TrueColor",
                        "-scene", str(made), os.path.join(pictures, "p%04d.bmp")], check=True)
        made += per_source
        seed += 1
    skins = (args.textures + 2) // 3
    lines = ["[General]", "Model=KorvaneDemo", "OnlyFirstMipMap=0", "ReducePalettes=0", "Brightness=50",
             "Saturation=50"]
    if args.hires:
        lines.append("HighResTextures=1")
    lines.append("[Groups]")
    lines += [f"{skin_code(s)}=Bench skin {s}" for s in range(skins)]
    n = 0
    for s in range(skins):
        for section in (1, 2, 3):
            if n == args.textures:
                break
            lines += [f"[{skin_code(s)}#{section}#< Default > ()]", "Description=< Default >",
                      f"Filename=Pictures/p{n:04d}.bmp"]
            n += 1
    with open(os.path.join(args.dir, "Bench.kvr"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    for name in os.listdir(pictures):
        if int(name[1:5]) >= args.textures:
            os.remove(os.path.join(pictures, name))
    print(os.path.join(args.dir, "Bench.kvr"))


if __name__ == "__main__":
    main()
