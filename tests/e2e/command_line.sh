#!/usr/bin/env bash
# The window program's command line, with no X server: --help and --version,
# a bad option, no display to open, and the --record and --replay files that
# are refused before any window would open.
#
#   command_line.sh ZORBIN-REMAKE
set -u

game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "command_line: $*" >&2
  exit 1
}

# run [VAR=VALUE...] -- ARGS...: the program with no display but what the
# variables give; sets status, out (standard output) and err (its error).
run() {
  local vars=()
  while [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" "$game" "$@" \
    >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# expect_run STATUS WHAT: the last run ended with STATUS.
expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: status $status, not $1 (stderr: ${err:0:300})"
}
# one_line WHAT PATTERN: standard error is one line, matching the pattern.
one_line() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: not one line on standard error: $err"
  # shellcheck disable=SC2053  # the line wanted is a pattern
  [[ $err == $2 ]] || fail "$1: '$err' is not the line wanted ($2)"
}

run -- --help
expect_status 0 "--help"
[[ $out == *"Usage: zorbin-remake"*"--record <FILE>"*"--force"*"--replay <FILE>"* ]] ||
  fail "--help does not show the usage with --record, --replay and --force: $out"
[ -z "$err" ] || fail "--help writes to standard error: $err"

run -- --version
expect_status 0 "--version"
[[ $out =~ ^zorbin-remake\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version says '$out'"

for bad in --frobnicate "-q" "extra-argument" "--force" "--record"; do
  run -- "$bad"
  expect_status 2 "$bad"
  [[ $(head -1 "$work/err") == "zorbin-remake: "* ]] || fail "$bad: the first line does not name the program: $err"
  [ "$(grep -c '^Usage: zorbin-remake' "$work/err")" -eq 1 ] || fail "$bad: no usage after the message: $err"
  [ -z "$out" ] || fail "$bad: writes to standard output: $out"
done
run -- --frobnicate
[[ $(head -1 "$work/err") == *frobnicate* ]] || fail "an unknown option is not named: $(head -1 "$work/err")"

# No display to open: one clear line and status 1.
run --
expect_status 1 "DISPLAY unset"
one_line "DISPLAY unset" "zorbin-remake: no display (DISPLAY is not set)*"
run DISPLAY= --
expect_status 1 "DISPLAY empty"
one_line "DISPLAY empty" "zorbin-remake: no display (DISPLAY is empty)*"
# A display number no server has.
for ((n = 99; n < 200; n++)); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
run DISPLAY=":$n" --
expect_status 1 "DISPLAY :$n with no server"
one_line "DISPLAY :$n with no server" "zorbin-remake: cannot open the display ':$n'*"

# Files refused before the window opens: with no display the program would
# otherwise end with status 1.
echo "keep me" >"$work/taken.zs"
run -- --record "$work/taken.zs"
expect_status 2 "--record onto an existing file"
one_line "--record onto an existing file" "zorbin-remake: cannot record into '$work/taken.zs': File exists (--force overwrites it)"
[ "$(cat "$work/taken.zs")" = "keep me" ] || fail "--record without --force changed the existing file"

run -- --record "$work/no/such/dir/game.zs"
expect_status 2 "--record into a missing directory"
one_line "--record into a missing directory" "zorbin-remake: cannot record into '$work/no/such/dir/game.zs': No such file or directory"

printf 'seed 5\nmenu start\n\n# a comment\nwait 100\nkeydown 37 39\nwait 100\n' >"$work/bad.zs"
run -- --replay "$work/bad.zs"
expect_status 2 "a malformed replay"
one_line "a malformed replay" "zorbin-remake: $work/bad.zs: line 6: keydown takes 1 argument, got 2"

printf 'menu start\nwait 10\nseed 5\n' >"$work/late-seed.zs"
run -- --replay "$work/late-seed.zs"
expect_status 2 "a replay with a late seed line"
one_line "a replay with a late seed line" "zorbin-remake: $work/late-seed.zs: line 1: a recording begins with seed"

# What is no recording to replay gets the answer the page gives (the
# recording tests hold both to it): with its reason, before any window.
: >"$work/empty.zs"
printf '# zorbin-remake 1.0.4\n\n' >"$work/comments.zs"
printf 'this is not a recording at all' >"$work/text.zs"
printf 'seed 1\rmenu start\rwait 10\r' >"$work/cr.zs"
{
  echo "seed 1"
  head -c 16777216 /dev/zero | tr '\0' '\n'
} >"$work/large.zs"
for refused in "empty.zs:the file is empty" \
  "comments.zs:no command, only blank lines and comments: a recording begins with seed" \
  "text.zs:line 1: unknown command 'this'" \
  "cr.zs:line 1: seed takes 1 argument, got 5" \
  "large.zs:longer than the 16 MiB a recording may have"; do
  name=${refused%%:*}
  run -- --replay "$work/$name"
  expect_status 2 "--replay $name"
  one_line "--replay $name" "zorbin-remake: $work/$name: ${refused#*:}"
done
# A byte-order mark before the seed is an editor's: the file is a recording
# (here the program then finds no display).
printf '\xef\xbb\xbfseed 1\nmenu start\n' >"$work/bom.zs"
run -- --replay "$work/bom.zs"
expect_status 1 "--replay of a recording with a byte-order mark, with no display"

run -- --replay "$work/missing.zs"
expect_status 2 "a replay file that does not exist"
one_line "a replay file that does not exist" "zorbin-remake: cannot read '$work/missing.zs': No such file or directory"

# Nothing is made, truncated or replaced before the display is open: with
# none, a new name stays free, an old recording whole even with --force.
run -- --record "$work/new.zs"
expect_status 1 "--record with no display"
[ ! -e "$work/new.zs" ] || fail "--record with no display left a file: $(cat "$work/new.zs")"
run -- --record "$work/taken.zs" --force
expect_status 1 "--record --force with no display"
[ "$(cat "$work/taken.zs")" = "keep me" ] || fail "--record --force with no display changed the old file"
[ -z "$(find "$work" -name '.taken*')" ] ||
  fail "--record --force with no display left a file beside the old one: $(ls -A "$work")"

# A symbolic link to no FIFO, pipe or terminal is refused, with or without
# --force, and what it points to is not created.
ln -s "$work/nowhere.zs" "$work/dangling.zs"
run -- --record "$work/dangling.zs"
expect_status 2 "--record onto a dangling link"
one_line "--record onto a dangling link" "zorbin-remake: cannot record into '$work/dangling.zs': a symbolic link that cannot be followed: No such file or directory"
[ ! -e "$work/nowhere.zs" ] || fail "--record onto a dangling link created its target"

# Replays refused as zorbin-sim refuses them, reading no more than a line
# of 1 MiB whatever the file: /dev/zero, a line of 2 MB.
# (An address sanitizer's shadow memory needs far more address space than
# any limit would leave: there the limit is off.)
limit_kb=200000
if ldd "$game" 2>/dev/null | grep -q libasan; then limit_kb=unlimited; fi
(ulimit -v "$limit_kb" && env -u DISPLAY "$game" --replay /dev/zero >"$work/out" 2>"$work/err")
status=$?
err=$(cat "$work/err")
expect_status 2 "--replay /dev/zero in ${limit_kb} KB"
one_line "--replay /dev/zero" "zorbin-remake: /dev/zero: line 1: longer than 1048576 bytes"
{
  echo "seed 1"
  head -c 2000000 /dev/zero | tr '\0' '#'
  echo
} >"$work/long.zs"
(ulimit -v "$limit_kb" && env -u DISPLAY "$game" --replay "$work/long.zs" >"$work/out" 2>"$work/err")
status=$?
err=$(cat "$work/err")
expect_status 2 "--replay of a 2 MB line in ${limit_kb} KB"
one_line "--replay of a 2 MB line" "zorbin-remake: $work/long.zs: line 2: longer than 1048576 bytes"

# A FIFO is refused at once, whether or not a program writes to it.
mkfifo "$work/fifo.zs"
env -u DISPLAY timeout 10 "$game" --replay "$work/fifo.zs" >"$work/out" 2>"$work/err"
status=$?
err=$(cat "$work/err")
expect_status 2 "--replay of a FIFO with no writer"
one_line "--replay of a FIFO" "zorbin-remake: cannot replay '$work/fifo.zs': a FIFO, not a regular file*"

# A name that is not UTF-8 is found as the bytes given.
odd=$work/$'caf\xe9.zs'
printf 'seed 1\nfrobnicate\n' >"$odd"
run -- --replay "$odd"
expect_status 2 "--replay of a name that is not UTF-8"
one_line "--replay of a name that is not UTF-8" "zorbin-remake: $odd: line 2: unknown command 'frobnicate'"

# A last line cut short is not run, and said so; the rest would play (here
# the program then finds no display).
printf 'seed 1\nmenu start\nwait 10\nkeyu' >"$work/cut.zs"
run -- --replay "$work/cut.zs"
expect_status 1 "--replay of a recording cut short, with no display"
[ "$(head -1 "$work/err")" = "zorbin-remake: $work/cut.zs: line 4: incomplete last line, not run" ] ||
  fail "a recording cut short says '$(head -1 "$work/err")'"

echo "command_line: help, version, bad options, no display (unset, empty, :$n), refused --record and --replay files (empty, no seed, not a script, too large), nothing made before the display opens, /dev/zero, long lines, FIFOs, odd names, byte-order marks and cut lines all as expected"
