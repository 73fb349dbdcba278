#!/usr/bin/env bash
# Installs the Debian package as a user would (apt-get install ./korvane_*.deb), runs the
# installed programs from their installed paths only, validates the desktop entry and the
# AppStream metadata, then removes the package and checks that it left no file behind.
# Needs root (or sudo). Usage: package-test.sh [PACKAGE.deb]   (default: makes one)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
deb=${1:-$(./scripts/package-deb.sh)}
deb=$(readlink -f "$deb")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L korvane | while read -r f; do [ -f "$f" ] && echo "$f"; done)
folders="/usr/libexec/korvane /usr/share/doc/korvane"

# Everything below runs from an empty folder with a clean environment: the system's PATH, a new
# HOME, no display, nothing of the build tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
run() { (cd "$work" && env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"); }

for p in /usr/bin/korvane /usr/bin/korvane-cli /usr/libexec/korvane/korvane-render; do
    [ -x "$p" ] || fail "$p is not installed"
done
version=$(run korvane-cli --version | head -1) && ok "$version" || fail "korvane-cli --version"
run korvane-cli --version | grep -q "GPL-3.0-or-later" || fail "--version does not name the licence"
run korvane-cli demo "$work/demo" >/dev/null && ok "korvane-cli demo" || fail "korvane-cli demo"
project="$work/demo/KorvaneDemoSkins_Demo.kvr"
if run korvane-cli compile "$project" --home "$work/demo" --yes --umod >"$work/compile.log" 2>&1 &&
   [ -s "$work/demo/KorvaneDemoSkins_Demo.utx" ] && [ -s "$work/demo/KorvaneDemoSkins_Demo.int" ] &&
   [ -s "$work/demo/KorvaneDemoSkins_Demo.umod" ]; then
    ok "korvane-cli compile --umod from the installed paths"
else
    fail "korvane-cli compile"; cat "$work/compile.log"
fi
# The libraries opened on first use (pictures, archives) must come with the package's Depends.
run korvane-cli image convert "$work/demo/DemoTextures/dsrt_head.bmp" "$work/head.png" >/dev/null &&
    run korvane-cli image info "$work/head.png" | grep -q PNG && ok "PNG through the opened libpng" ||
    fail "image convert to PNG"
run korvane-cli model-compile "$work/demo/KorvaneDemo.u" --model Figure --home "$work/demo" >/dev/null &&
    [ -s "$work/demo/CustomModels/Figure.kvrez" ] && ok "a .kvrez through the opened libzip" ||
    fail "model-compile into a .kvrez"
if run korvane-cli render "$project" --home "$work/demo" -o "$work/render.png" --size 128x128 >"$work/render.log" 2>&1; then
    info=$(run korvane-cli image info "$work/render.png")
    grep -qx "width: 128" <<<"$info" && grep -qx "height: 128" <<<"$info" &&
        ok "render without a display" || fail "render wrote no 128x128 picture: $info"
else
    fail "render without a display"; cat "$work/render.log"
fi
# An installed program keeps its files in the user's data folder, never beside itself.
[ -e /usr/bin/korvane.ini ] && fail "/usr/bin/korvane.ini was written"
[ -e /usr/bin/CustomModels ] && fail "/usr/bin/CustomModels was written"

desktop-file-validate /usr/share/applications/org.korvane.Korvane.desktop &&
    ok "desktop entry valid" || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.korvane.Korvane.metainfo.xml >/dev/null &&
    ok "AppStream metadata valid" || fail "appstreamcli validate"
for page in korvane korvane-cli; do
    man -w "$page" >/dev/null 2>&1 && ok "man $page" || fail "man $page"
done
if [ -r /usr/share/bash-completion/bash_completion ]; then
    completed=$(bash -c 'source /usr/share/bash-completion/bash_completion
        _completion_loader korvane-cli
        COMP_WORDS=(korvane-cli comp); COMP_CWORD=1; COMP_LINE="korvane-cli comp"; COMP_POINT=16
        _korvane_cli korvane-cli comp korvane-cli; echo "${COMPREPLY[*]}"' 2>/dev/null)
    [ "$completed" = "compile" ] && ok "tab completion" || fail "tab completion gave '$completed'"
fi
[ -s /usr/share/doc/korvane/copyright ] && grep -q "GPL-3.0-or-later" /usr/share/doc/korvane/copyright &&
    ok "copyright" || fail "/usr/share/doc/korvane/copyright"

"${sudo[@]}" apt-get remove --purge -y -qq korvane >/dev/null
left=0
for f in $files $folders; do
    if [ -e "$f" ]; then fail "left behind: $f"; left=1; fi
done
[ $left -eq 0 ] && ok "removed without a trace ($(wc -w <<<"$files") files)"

echo "package test: $failures failed"
[ "$failures" -eq 0 ]
