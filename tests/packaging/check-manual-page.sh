#!/bin/sh
# Checks a manual page against its program's --help: every option --help lists has an entry of
# its own in OPTIONS (a .TP tag naming it), no option has two, and every option an entry names
# is one --help lists.
#   check-manual-page.sh PROGRAM PAGE
set -eu
program="$1"
page="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $page: $*" >&2
    exit 1
}

# Long and short options as --help shows them at the start of a line: "  --name", "  -h, --help".
"$program" --help >"$work/help" || fail "$program --help exited with $?"
grep -E '^ +-' "$work/help" | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' |
    sort -u >"$work/listed"
[ -s "$work/listed" ] || fail "no options found in the output of $program --help"

# The tag lines of OPTIONS, with roff's \- read as -.
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p;}' | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' |
    grep -oE '(^|[ ",])--?[a-z][a-z0-9-]*' | tr -d ' ,"' | sort >"$work/entries"
twice="$(uniq -d "$work/entries")"
[ -z "$twice" ] || fail "options with more than one entry:" $twice
uniq "$work/entries" >"$work/documented"

missing="$(comm -23 "$work/listed" "$work/documented")"
[ -z "$missing" ] || fail "options of --help without an entry:" $missing
stale="$(comm -13 "$work/listed" "$work/documented")"
[ -z "$stale" ] || fail "entries for options --help does not list:" $stale
echo "$(wc -l <"$work/listed") options of $(basename "$program") documented in $(basename "$page")"
