#!/usr/bin/env bash
# Every command, subcommand and option that "korvane-cli --help" lists is offered by the bash
# completion, so the two cannot drift apart when a command is added.
# Usage: completion_check.sh KORVANE_CLI COMPLETION_SCRIPT
set -u
cli=$1 script=$2
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIP: bash-completion is not installed ($framework)"
    exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"

complete_after() {  # CURRENT WORDS...: what completing CURRENT after WORDS offers
    local current=$1
    shift
    COMP_WORDS=(korvane-cli "$@" "$current")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _korvane_cli korvane-cli "$current" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}
offered() { complete_after "" "$@"; }          # the words offered after WORDS
offered_options() { complete_after "-" "$@"; }  # the options offered after WORDS

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

help=$("$cli" --help) || { echo "FAIL: $cli --help"; exit 1; }
# Command lines of the help start with two spaces and a lower-case word; the lines below one,
# up to the next, describe it and may name more of its options.
block_cmd="" block_sub="" block_opts=""
check_block() {
    [ -n "$block_cmd" ] || return 0
    if ! offered | grep -qx -- "$block_cmd"; then fail "command $block_cmd is not completed"; fi
    local words=("$block_cmd")
    if [ -n "$block_sub" ]; then
        local s
        for s in ${block_sub//|/ }; do
            offered "$block_cmd" | grep -qx -- "$s" || fail "$block_cmd $s is not completed"
        done
        words+=("${block_sub%%|*}")
    fi
    local o have
    have=$(offered_options "${words[@]}")
    for o in $block_opts; do
        [ "$o" = "--help" ] || [ "$o" = "--version" ] && continue
        grep -qx -- "$o" <<<"$have" || fail "option $o of '${words[*]}' is not completed"
    done
}
section=""
while IFS= read -r line; do
    case $line in
        Commands:*) section=commands; continue ;;
        Options:*) check_block; block_cmd=""; section=options; continue ;;
    esac
    [ "$section" = commands ] || continue
    if [[ $line =~ ^\ \ ([a-z][a-z-]*)(\ ([a-z|]+))?(\ |$) ]]; then
        check_block
        block_cmd=${BASH_REMATCH[1]} block_sub="" block_opts=""
        if [[ $block_cmd == @(image|package|project) ]]; then block_sub=${BASH_REMATCH[3]}; fi
    fi
    block_opts+=" $(grep -oE -- '(^|[^a-zA-Z-])(--[a-z][a-z-]*|-o)' <<<"$line" | sed -E 's/^[^-]//' | tr '\n' ' ')"
done <<<"$help"
check_block
for o in --help --version; do offered | grep -qx -- "$o" || fail "option $o is not completed"; done

if [ "$failures" -gt 0 ]; then
    echo "$failures completion gaps"
    exit 1
fi
echo "ok: the completion offers every command and option of korvane-cli --help"
