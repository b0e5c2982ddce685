#!/usr/bin/env bash
# Whole-process tests of torvanel.exe that only the host running Wine can make: Ctrl-C
# (Wine turns the host's SIGINT into the console's Ctrl-C event), an input cut short
# while mapped (Windows, and Wine, refuse that to their own programs; a host program
# can), and a console that is a terminal (Wine's console is the host's terminal when
# it has one).
#   wine_host_test.sh CASE WINE_RUN PREFIX TORVANEL_EXE
# CASE: ctrl-c | input-cut-short | console-colours. Exits non-zero on a failure.
set -euo pipefail
case_name=$1 wine_run=$2 prefix=$3 exe=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAILED ($case_name): $*" >&2; exit 1; }

# wad FILE LUMPS SIZE: a PWAD of LUMPS lumps of SIZE zero bytes each (L0, L1, ...),
# which take no room on the disk (a hole), so that a large one takes long enough to
# save to be interrupted. The directory lists them from the last in the file to the
# first, so that the output, which keeps the directory's order, copies each alone,
# through the program's own buffer.
wad() {
  perl -e 'my ($file, $count, $size) = @ARGV;
    open(my $out, ">", $file) or die; binmode $out;
    print $out pack("a4 V V", "PWAD", $count, 12 + $count * $size);
    seek($out, 12 + $count * $size, 0);
    print $out pack("V V a8", 12 + $_ * $size, $size, "L$_") for reverse 0 .. $count - 1;' "$@"
}

temporaries() { find . -maxdepth 1 -name '.*.tmp' | wc -l; }

# Starts a merge of a.wad and a 128 MiB big.wad over out.wad and waits until it saves.
start_saving() {
  wad a.wad 1 4
  wad big.wad 4096 $((32 << 10))
  printf '\001\002\003' >out.wad
  "$wine_run" "$prefix" "$exe" a.wad big.wad -o out.wad -w >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 4000); do
    [ "$(temporaries)" -gt 0 ] && return
    kill -0 "$pid" 2>/dev/null || fail "ended before it saved: $(cat err.txt)"
    sleep 0.005
  done
  fail "never began to save"
}

ended_as_it_was() {
  [ "$(temporaries)" -eq 0 ] || fail "a temporary file was left: $(ls -a)"
  [ "$(od -An -tx1 out.wad | tr -d ' \n')" = 010203 ] || fail "the old output was changed"
}

case $case_name in
ctrl-c)
  # The temporary is removed and the program ends with Ctrl-C's status, which Wine
  # hands to the host as its low byte (0xC000013A: 58).
  start_saving
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 58 ] || fail "status $status, not Ctrl-C's 58: $(cat err.txt)"
  ended_as_it_was
  ;;
input-cut-short)
  # Reading past the new end of the mapping gives zeros instead of ending the process,
  # and the run reports the change instead of replacing anything.
  start_saving
  kill -STOP "$pid"
  truncate -s 12 big.wad
  kill -CONT "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "status $status, not 1: $(cat err.txt)"
  [ "$(cat err.txt)" = "Error: big.wad changed while it was being read." ] || fail "message: $(cat err.txt)"
  ended_as_it_was
  ;;
console-colours)
  # In a console the notices and warnings are coloured with the terminal's sequences,
  # which Wine's console passes on to the terminal one character at a time, hiding the
  # cursor around each and drawing spaces as moves: those are taken out first. NO_COLOR
  # turns the colour off.
  wad a.wad 1 4
  wad b.wad 1 5
  plain() { sed -e 's/\x1b\[?25[lh]//g' -e 's/\x1b\[K\x1b\[1C/ /g' "$1"; }
  script -qec "\"$wine_run\" \"$prefix\" \"$exe\" a.wad b.wad -o out.wad" /dev/null </dev/null >tty.txt
  plain tty.txt | grep -q $'\x1b\[92mThis is a beta version, bugs may be present!\x1b\[0m' ||
    fail "no light green notice: $(plain tty.txt | od -c | head -20)"
  plain tty.txt | grep -q $'\x1b\[91mOverwriting loose lump L0\x1b\[0m' || fail "no light red warning"
  plain tty.txt | grep -q $'^Sorting\.\.\.\r' || fail "a plain line is not plain"
  NO_COLOR=1 script -qec "\"$wine_run\" \"$prefix\" \"$exe\" a.wad b.wad -o out2.wad" /dev/null </dev/null >tty.txt
  plain tty.txt | grep -q 'Overwriting loose lump L0' || fail "no warning with NO_COLOR"
  ! plain tty.txt | grep -q $'\x1b\[9' || fail "colour despite NO_COLOR"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "passed: $case_name"
