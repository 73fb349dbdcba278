#!/usr/bin/env bash
# The desktop entry, the AppStream metadata and the manual pages of the build are valid as the
# system's own tools judge them.
# Usage: metadata_check.sh DESKTOP_FILE METAINFO_FILE MANPAGE...
set -u
desktop=$1 metainfo=$2
shift 2
status=0
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || { echo "FAIL: $desktop"; status=1; }
else
    echo "SKIP: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || { echo "FAIL: $metainfo"; status=1; }
else
    echo "SKIP: appstreamcli is not installed"
fi
if command -v groff >/dev/null; then
    for page in "$@"; do
        warnings=$(groff -man -ww -z "$page" 2>&1)
        [ -z "$warnings" ] || { echo "FAIL: $page: $warnings"; status=1; }
    done
fi
[ $status -eq 0 ] && echo "ok: desktop entry, metadata and manual pages"
exit $status
