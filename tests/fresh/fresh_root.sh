#!/usr/bin/env bash
# The two commands on a machine that has nothing: a pristine Debian 12
# minbase root, made with debootstrap and kept for reuse, is copied afresh
# for every run; the checkout is cloned into the copy and, as root there,
#
#   test   runs ./dev test (both builds, the browser tests included);
#   run    runs ./dev run against an X server of this machine (Xvfb, its
#          socket bound into the root), waits for the game's window, closes
#          it, and checks that none of the test-only packages came with it;
#   all    both, each in its own copy.
#
#   fresh_root.sh CHECKOUT [test|run|all]
#
# Settings: ZORBIN_FRESH_DIR (default /var/cache/zorbin-fresh) holds the
# pristine roots and the copies; ZORBIN_FRESH_SOURCES is "full" (main,
# updates and security, as a new installation has; the default) or "main"
# (the main archive alone: the oldest packages Debian 12 offers);
# ZORBIN_MIRROR and ZORBIN_SECURITY_MIRROR the archives; ZORBIN_FRESH_MAX_AGE
# the days a pristine root is kept before it is made again (default 7);
# ZORBIN_FRESH_KEEP=1 keeps the copies for a look afterwards. ZORBIN_WERROR,
# ZORBIN_JOBS and ZORBIN_NO_SANITIZE pass on to ./dev in the root.
set -uo pipefail

CHECKOUT=$(cd "${1:?the checkout}" && pwd)
WHAT=${2:-all}
DIR=${ZORBIN_FRESH_DIR:-/var/cache/zorbin-fresh}
SOURCES=${ZORBIN_FRESH_SOURCES:-full}
MIRROR=${ZORBIN_MIRROR:-http://deb.debian.org/debian}
SECURITY=${ZORBIN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
MAX_AGE=${ZORBIN_FRESH_MAX_AGE:-7}
SUITE=bookworm
# What playing must not bring: the tools and libraries of the tests alone.
TEST_ONLY=(clang xvfb xdotool imagemagick libgtest-dev libgmock-dev libbenchmark-dev
  emscripten chromium chromium-driver firefox-esr)

say() { echo "fresh: $*"; }
die() {
  echo "fresh: $*" >&2
  exit 1
}

case $WHAT in test | run | all) ;; *) die "fresh takes test, run or all, not '$WHAT'" ;; esac
case $SOURCES in full | main) ;; *) die "ZORBIN_FRESH_SOURCES is full or main, not '$SOURCES'" ;; esac
[ "$(id -u)" -eq 0 ] || die "a root of its own needs root (chroot, mount)"
command -v debootstrap >/dev/null || die "debootstrap is not installed (./dev fresh installs it)"

# Every root this run made and every mount in it go on any exit.
ROOTS=()
XVFB_PID=
cleanup() {
  local r
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  for r in "${ROOTS[@]}"; do release_root "$r"; done
}

# release_root ROOT: its processes ended, its mounts gone, the copy removed.
release_root() {
  stop_processes "$1"
  unmount_all "$1"
  if [ "${ZORBIN_FRESH_KEEP:-0}" = 1 ]; then
    say "kept $1"
  else
    rm -rf --one-file-system "$1"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# stop_processes ROOT: ends every process that still runs in the root.
stop_processes() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$1" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
}

# unmount_all ROOT: every mount under ROOT, deepest first.
unmount_all() {
  local m
  while read -r m; do
    umount -l "$m" 2>/dev/null
  done < <(awk -v r="$1/" 'index($2 "/", r) == 1 { print $2 }' /proc/mounts | sort -r)
}

reachable() {
  wget -q --spider --tries=1 --timeout=20 "$1/dists/$2/Release"
}

sources_list() {
  echo "deb $MIRROR $SUITE main"
  if [ "$SOURCES" = full ]; then
    echo "deb $MIRROR $SUITE-updates main"
    echo "deb $SECURITY $SUITE-security main"
  fi
}

# The pristine root: made once, then reused until it is MAX_AGE days old.
pristine() {
  local root=$DIR/pristine-$SOURCES stamp=$DIR/pristine-$SOURCES.made
  if [ -f "$stamp" ] && [ -z "$(find "$stamp" -mtime +"$MAX_AGE")" ]; then
    echo "$root"
    return
  fi
  rm -rf --one-file-system "$root" "$stamp" "$root.new"
  say "making a pristine Debian 12 minbase root ($SOURCES) in $root" >&2
  debootstrap --variant=minbase "$SUITE" "$root.new" "$MIRROR" >"$DIR/debootstrap.log" 2>&1 ||
    die "debootstrap failed (its log: $DIR/debootstrap.log)"
  sources_list >"$root.new/etc/apt/sources.list"
  rm -rf "$root.new/var/lib/apt/lists/"* "$root.new/var/cache/apt/archives/"*.deb
  mv "$root.new" "$root" && touch "$stamp"
  echo "$root"
}

# new_root NAME: a fresh copy of the pristine root with what a chroot
# needs, and the checkout cloned into /root/zorbin-remake, as $ROOT_DIR.
new_root() {
  local r=$DIR/run-$1-$$
  ROOT_DIR=$r
  rm -rf --one-file-system "$r"
  ROOTS+=("$r")
  cp -a "$PRISTINE" "$r" || die "cannot copy the pristine root to $r"
  mount -t proc proc "$r/proc" &&
    mount --rbind /sys "$r/sys" && mount --make-rslave "$r/sys" &&
    mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev" ||
    die "cannot mount /proc, /sys and /dev in $r"
  cp -L /etc/resolv.conf "$r/etc/resolv.conf" || die "cannot copy the resolver's settings"
  git clone -q "$CHECKOUT" "$r/root/zorbin-remake" || die "cannot clone $CHECKOUT"
}

# in_root ROOT COMMAND: runs the command in the root as a new user's shell
# would, with an environment of its own.
in_root() {
  local r=$1
  shift
  chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" ${ZORBIN_WERROR:+ZORBIN_WERROR=$ZORBIN_WERROR} \
    ${ZORBIN_JOBS:+ZORBIN_JOBS=$ZORBIN_JOBS} ${ZORBIN_NO_SANITIZE:+ZORBIN_NO_SANITIZE=$ZORBIN_NO_SANITIZE} \
    ${DISPLAY_IN_ROOT:+DISPLAY=$DISPLAY_IN_ROOT} bash -c "cd /root/zorbin-remake && $*"
}

# shellcheck disable=SC2016 # dpkg-query expands its own format
packages() { chroot "$1" dpkg-query -W -f='${db:Status-Status}\n' | grep -c '^installed$'; }

fresh_test() {
  local r start before
  new_root test
  r=$ROOT_DIR
  before=$(packages "$r")
  say "./dev test in a fresh root ($r, $before packages)"
  start=$(date +%s)
  # In the background, so that a signal ends this script (and the root's
  # processes with it) at once rather than when ./dev test is done.
  in_root "$r" ./dev test &
  wait $! || die "./dev test failed in the fresh root"
  say "./dev test passed in the fresh root in $(($(date +%s) - start)) s;" \
    "it installed $(($(packages "$r") - before)) packages"
}

fresh_run() {
  local r start before n pid status p display_file found=()
  new_root run
  r=$ROOT_DIR
  before=$(packages "$r")
  command -v Xvfb >/dev/null && command -v xwininfo >/dev/null ||
    die "the run check needs Xvfb and xwininfo on this machine (./dev fresh installs them)"
  # Xvfb picks a free display itself and writes its number once it listens:
  # two runs side by side never share one (nor see each other's window).
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start"
    sleep 0.1
  done
  n=$(head -1 "$display_file" 2>/dev/null)
  rm -f "$display_file"
  [ -n "$n" ] && [ -S "/tmp/.X11-unix/X$n" ] || die "Xvfb did not start"
  mkdir -p "$r/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix" || die "cannot bind the X socket into the root"
  say "./dev run in a fresh root ($r, $before packages) on the display :$n"
  start=$(date +%s)
  DISPLAY_IN_ROOT=:$n in_root "$r" 'echo $$ >/tmp/run.pid; exec ./dev run' >"$r/run.log" 2>&1 &
  pid=$!
  # ./dev run installs, builds and becomes the game: wait for its window.
  while kill -0 "$pid" 2>/dev/null; do
    xwininfo -display ":$n" -name "Zorbin Remake" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$r/run.log" >&2
    die "./dev run ended before its window was seen"
  fi
  say "the window is up after $(($(date +%s) - start)) s: $(xwininfo -display ":$n" -name "Zorbin Remake" |
    awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " x " h }')"
  kill -TERM "$(cat "$r/tmp/run.pid")"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || {
    cat "$r/run.log" >&2
    die "the game did not end cleanly when asked to (status $status)"
  }
  for p in "${TEST_ONLY[@]}"; do
    # shellcheck disable=SC2016
    [ "$(chroot "$r" dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] && found+=("$p")
  done
  [ "${#found[@]}" -eq 0 ] || die "./dev run installed packages only the tests need: ${found[*]}"
  say "./dev run built and showed the game in $(($(date +%s) - start)) s; it installed" \
    "$(($(packages "$r") - before)) packages, none of them the tests' own"
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=
  release_root "$r"
  ROOTS=()
}

mkdir -p "$DIR" || die "cannot make $DIR"
reachable "$MIRROR" "$SUITE" || die "the Debian mirror $MIRROR cannot be reached; a fresh root needs it"
if [ "$SOURCES" = full ]; then
  reachable "$SECURITY" "$SUITE-security" ||
    die "the Debian security archive $SECURITY cannot be reached; a fresh root needs it"
fi
# One run at a time makes a pristine root; the others wait for it.
exec 8>"$DIR/.lock-$SOURCES"
flock 8
PRISTINE=$(pristine) || exit 1
exec 8>&-
case $WHAT in
  test) fresh_test ;;
  run) fresh_run ;;
  all)
    fresh_run
    fresh_test
    ;;
esac
