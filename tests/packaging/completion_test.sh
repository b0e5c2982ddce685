#!/usr/bin/env bash
# The bash completions of both programs, as bash runs them when Tab is pressed: the
# words of the command line in, the offered words out.
#   completion_test.sh COMPLETIONS_FOLDER
set -euo pipefail
folder=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir maps sub
touch a.wad B.WAD notes.txt maps/e1m1.wad report.json

failures=0
# expect FILE FUNCTION "EXPECTED WORDS" WORD... : completes the last word of the command
# line with FUNCTION of the completion FILE.
expect() {
  local file=$1 function=$2 expected=$3
  shift 3
  local got
  got=$(bash -c 'source "$1"; shift; fn=$1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
                 "$fn"; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
          _ "$folder/$file" "$function" "$@" 2>&1)
  got=${got% }
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $* -> '$got', not '$expected'"
    failures=$((failures + 1))
  fi
}
torvanel() { expect torvanel _torvanel "$@"; }
gui() { expect torvanel-gui _torvanel_gui "$@"; }

# Options, whole names only where a prefix is shared.
torvanel "--sort-text= --sort-textures=" torvanel --sort-te
torvanel "--version" torvanel --vers
torvanel "--quiet" torvanel --qu
torvanel "--dry-run" torvanel a.wad --dry
# WAD files in any letter case, and folders; nothing else.
torvanel "B.WAD a.wad maps sub" torvanel ""
torvanel "maps/e1m1.wad" torvanel a.wad maps/
# A value after "=", split off by bash or not, and after -o as the next word.
torvanel "false true" torvanel --sort-ns = ""
torvanel "false" torvanel --merge-text = f
torvanel "--sprite-frames=true" torvanel --sprite-frames=t
torvanel "B.WAD a.wad maps sub" torvanel -o ""
torvanel "--iwad=B.WAD --iwad=a.wad --iwad=maps --iwad=sub" torvanel --iwad=
torvanel "report.json" torvanel --report = rep
torvanel "--merge-dehacked=true" torvanel --merge-dehacked=t
torvanel "false true" torvanel --renumber-maps = ""
torvanel "--map=" torvanel --ma
# The windowed program: its options and WAD files.
gui "--help --version" torvanel-gui --
gui "B.WAD a.wad maps sub" torvanel-gui ""

[ "$failures" -eq 0 ] || exit 1
echo "passed"
