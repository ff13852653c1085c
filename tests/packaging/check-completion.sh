#!/usr/bin/env bash
# Checks the bash completion of quarvel-batch against the program: "--" completes to the long
# options --help lists, and each value the completion offers for --projection, --script and
# --product is one the program takes (for --product, all of them).
#   check-completion.sh PROGRAM COMPLETION
set -uo pipefail
program="$1"
# shellcheck source=/dev/null
source "$2"
# shellcheck source=checking.sh
source "$(dirname "${BASH_SOURCE[0]}")/checking.sh"

# What the completion offers after the words given, the last one being completed; one a line.
offered() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _quarvel_batch 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed="$("$program" --help | grep -E '^ +-' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)"
[ "$(offered --)" = "$listed" ] || fail "\"--\" offers $(offered -- | xargs), --help lists $(echo $listed)"
[ "$(offered --st)" = "$(printf '%s\n' --stack --standard-parallel-1 --standard-parallel-2 --status --strict)" ] ||
    fail "\"--st\" offers $(offered --st | xargs)"

# The options the completion handles by name (those taking a value) are options --help lists,
# and every option --help shows with a value ("--jobs N") is one of them, so that the
# completion never offers options where a value belongs.
named="$(sed -n '/case "$prev" in/,/esac/p' "$2" | grep -E '^ *--' | grep -oE -- '--[a-z][a-z0-9-]*' |
    sort -u)"
for option in $named; do
    grep -q -x -- "$option" <<<"$listed" || fail "the completion handles $option, which --help does not list"
done
valued="$("$program" --help | grep -oE -- '--[a-z][a-z0-9-]* [A-Z]|--[a-z][a-z0-9-]* [a-z]+\|' |
    sed 's/ .*//' | sort -u)"
for option in $valued; do
    grep -q -x -- "$option" <<<"$named" || fail "the completion does not know that $option takes a value"
done

mkdir "$work/source"
# An area of interest, from whose centre UTM takes its zone.
area=(--north 10 --west 20 --south 0 --east 30)
for option in --projection --script --product --engine --resampling --datum; do
    values="$(offered "$option" "")"
    [ -n "$values" ] || fail "nothing offered after $option"
    for value in $values; do
        "$program" --source "$work/source/" "${area[@]}" "$option" "$value" >/dev/null 2>"$work/err"
        rc=$?
        [ "$rc" -eq 0 ] || fail "$option $value: quarvel-batch exited with $rc: $(head -1 "$work/err")"
    done
done

# The products the program knows, from its refusal of one it does not.
"$program" --source "$work/source/" --product none >/dev/null 2>"$work/err"
known="$(sed -n '1s/.*(known: \(.*\))$/\1/p' "$work/err" | tr -d ',' | tr ' ' '\n' | sort)"
[ -n "$known" ] || fail "no list of known products in: $(head -1 "$work/err")"
[ "$(offered --product "")" = "$known" ] ||
    fail "--product offers $(offered --product "" | xargs), the program knows $(echo $known)"

[ "$(offered --source "$work/so")" = "$work/source" ] || fail "--source does not offer folders"
[ -z "$(offered --north "")" ] || fail "--north offers values"

[ "$failed" -eq 0 ] && echo "completion matches $(basename "$program")"
exit "$failed"
