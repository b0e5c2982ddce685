#!/usr/bin/env bash
# Whole-process tests of torvanel.exe that only the host running Wine can make: Ctrl-C
# (Wine turns the host's SIGINT into the console's Ctrl-C event), an input cut short
# while mapped (Windows, and Wine, refuse that to their own programs; a host program
# can), and a console that is a terminal (Wine's console is the host's terminal when
# it has one; and no shell shares it, as after a double-click in Explorer).
#   wine_host_test.sh CASE WINE_RUN PREFIX TORVANEL_EXE
# CASE: ctrl-c | input-cut-short | console-colours | console-owned. Exits non-zero on a
# failure.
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

# What Wine's console drew, as text: it passes the program's output on to the terminal
# one character at a time, hiding the cursor around each and drawing spaces as moves.
plain() { sed -e 's/\x1b\[?25[lh]//g' -e 's/\x1b\[K\x1b\[1C/ /g' "$1"; }

# in_own_console OUTPUT ARGUMENT...: runs torvanel.exe in a console of its own (the
# host's terminal, which no shell shares), with what the terminal showed in OUTPUT.
# Such a run waits for Enter before it ends; Enter is typed once it asks, and the
# program's exit status is returned. It must still be running then.
in_own_console() {
  local out=$1 command="\"$wine_run\" \"$prefix\" \"$exe\""
  shift
  for arg in "$@"; do command+=" \"$arg\""; done
  rm -f enter
  mkfifo enter
  script -qec "$command" /dev/null <enter >"$out" &
  local pid=$! asked=no status=0
  exec 8>enter
  for _ in $(seq 3000); do
    if plain "$out" | grep -q 'Press Enter to close this window\.'; then asked=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  [ "$asked" = yes ] || { exec 8>&-; wait "$pid" || true; fail "it never asked for Enter: $(plain "$out")"; }
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "it ended without waiting for Enter"
  printf '\r' >&8
  exec 8>&-
  wait "$pid" || status=$?
  return "$status"
}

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
  # and NO_COLOR turns the colour off.
  wad a.wad 1 4
  wad b.wad 1 5
  in_own_console tty.txt a.wad b.wad -o out.wad
  plain tty.txt | grep -q $'\x1b\[92mThis is a beta version, bugs may be present!\x1b\[0m' ||
    fail "no light green notice: $(plain tty.txt | od -c | head -20)"
  plain tty.txt | grep -q $'\x1b\[91mOverwriting loose lump L0\x1b\[0m' || fail "no light red warning"
  plain tty.txt | grep -q $'^Sorting\.\.\.\r' || fail "a plain line is not plain"
  export NO_COLOR=1
  in_own_console tty.txt a.wad b.wad -o out2.wad
  unset NO_COLOR
  plain tty.txt | grep -q 'Overwriting loose lump L0' || fail "no warning with NO_COLOR"
  ! plain tty.txt | grep -q $'\x1b\[9' || fail "colour despite NO_COLOR"
  ;;
console-owned)
  # Alone in its console (a double-click, WADs dropped on it) the program says so and
  # waits for Enter, whatever the run's end; its status is the run's. Started from a
  # shell (cmd), which shares the console, it ends at once.
  wad a.wad 1 4
  wad b.wad 1 5
  status=0
  in_own_console tty.txt a.wad b.wad -o out.wad || status=$?
  [ "$status" -eq 0 ] || fail "status $status after Enter"
  plain tty.txt | tr -d '\r' | grep -Pzq 'Done\.\n\nPress Enter to close this window\.' ||
    fail "no Enter asked for after Done.: $(plain tty.txt)"
  [ "$(head -c 4 out.wad)" = PWAD ] || fail "nothing merged"
  status=0
  in_own_console tty.txt only.wad || status=$?
  [ "$status" -eq 255 ] || fail "status $status, not -1's 255, for one input"
  plain tty.txt | grep -q 'Need at least 2 WAD files to merge\.' || fail "the error was not shown"
  # The console is no place for the WAD's bytes.
  status=0
  in_own_console tty.txt a.wad b.wad -o CON || status=$?
  [ "$status" -eq 1 ] || fail "status $status writing onto the console"
  plain tty.txt | grep -q 'Error: Cannot write CON: it is a terminal\.' || fail "no refusal of CON: $(plain tty.txt)"
  script -qec "\"$wine_run\" \"$prefix\" cmd /c \"$(winepath -w "$exe")\" a.wad b.wad -o out2.wad" /dev/null \
    </dev/null >tty.txt || fail "under cmd: status $?"
  ! plain tty.txt | grep -q 'Press Enter' || fail "it waited under cmd: $(plain tty.txt)"
  [ "$(head -c 4 out2.wad)" = PWAD ] || fail "nothing merged under cmd"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "passed: $case_name"
