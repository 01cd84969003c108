#!/usr/bin/env bash
# Checks the game's .deb with lintian (where installed), installs it on this
# machine, reads its manual page, starts the installed game the way its menu
# entry does, in an X server of its own (Xvfb), checks that its window comes
# up with the playfield drawn, ends it with File -> Exit from the keyboard,
# and removes the package again, checking that nothing of it is left.
#
#   packaging/check_deb.sh [PACKAGE.deb]
#
# Without an argument it takes the package `./dev package` made in
# build/release (or in ZORBIN_BUILD_DIR). Needs root or sudo, apt, Xvfb and
# xdotool; lintian, desktop-file-validate (desktop-file-utils) and
# appstreamcli (appstream) check the package, the menu entry and the AppStream
# data where installed (./dev package installs them), man (man-db) reads the
# manual page where installed.
# It refuses to run while zorbin-remake is installed already.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=${1:-}
if [ -z "$deb" ]; then
  for f in "${ZORBIN_BUILD_DIR:-$root/build/release}"/zorbin-remake_*.deb; do
    [ -f "$f" ] && deb=$f
  done
fi
say() { echo "check_deb: $*"; }
die() {
  echo "check_deb: $*" >&2
  exit 1
}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  die "no package (make one with ./dev package, or name it)"
fi
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "installing a package needs root or sudo: $*"
  fi
}
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' zorbin-remake 2>/dev/null)" = installed ]; }

installed && die "zorbin-remake is installed already; remove it first (apt remove zorbin-remake)"

# What the package holds, in the places a desktop and Debian look for them.
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
doc=/usr/share/doc/zorbin-remake
expect=(/usr/games/zorbin-remake /usr/share/applications/zorbin-remake.desktop
  /usr/share/man/man6/zorbin-remake.6.gz /usr/games/zorbin-export
  /usr/share/man/man6/zorbin-export.6.gz "$doc/copyright" "$doc/changelog.gz")
for size in 16 24 32 48 64 128 256; do
  expect+=("/usr/share/icons/hicolor/${size}x$size/apps/zorbin-remake.png")
done
for f in "${expect[@]}"; do
  grep -qx "$f" <<<"$contents" || die "the package has no $f"
done
metainfo=$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' <<<"$contents")
[ -n "$metainfo" ] || die "the package has no AppStream data in /usr/share/metainfo"
! grep -q 'zorbin-sim' <<<"$contents" || die "the package holds the developers' zorbin-sim"
say "$(basename "$deb"): the game and its exporter in /usr/games, their manual pages, copyright and changelog," \
  "the menu entry, the hicolor icons 16 to 256 and $metainfo"
# The files of the package, not its directories: none may be left after removing it.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./|/|')

# An X server of its own and the helpers of the end-to-end tests.
# shellcheck source-path=SCRIPTDIR source=../tests/e2e/common.sh
. "$root/tests/e2e/common.sh"
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  e2e_cleanup
  if installed; then
    say "removing the package"
    as_root apt-get remove -y zorbin-remake >/dev/null
  fi
}
trap cleanup EXIT

# The package, its changelog, the menu entry and the AppStream data as packaged.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
version=$(dpkg-deb -f "$deb" Version)
top=$(zcat "$unpacked$doc/changelog.gz" | head -1)
[[ $top == "zorbin-remake ($version) "* ]] ||
  die "the changelog's newest entry is not for version $version: $top"
if command -v lintian >/dev/null; then
  # lintian warns that it runs as root on standard error; its findings go to
  # standard output.
  findings=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>/dev/null) ||
    die "lintian --pedantic finds errors or warnings: $findings"
  say "lintian --pedantic: no error, no warning${findings:+; besides: $(tr '\n' ' ' <<<"$findings")}"
else
  say "lintian is not installed: the package not checked against Debian's policy"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$unpacked/usr/share/applications/zorbin-remake.desktop" ||
    die "desktop-file-validate finds fault with the menu entry"
  say "desktop-file-validate: the menu entry is valid"
else
  say "desktop-file-validate is not installed (desktop-file-utils): menu entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$unpacked$metainfo" || die "appstreamcli finds fault with $metainfo"
  say "appstreamcli: the AppStream data is valid"
else
  say "appstreamcli is not installed (appstream): AppStream data not validated"
fi

say "installing $(basename "$deb")"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >/dev/null ||
  die "apt could not install $deb"
installed || die "apt ran but zorbin-remake is not installed"

# The menu entry's command, without its field codes (%f, %U, ...).
entry=/usr/share/applications/zorbin-remake.desktop
[ -f "$entry" ] || die "no $entry after installing"
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -1 | sed 's/ *%[a-zA-Z]//g')
[ -n "$exec_line" ] || die "$entry has no Exec line"
icon=$(sed -n 's/^Icon=//p' "$entry" | head -1)
ls /usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 ||
  die "the entry's icon $icon is not installed in the hicolor theme"
read -r -a command <<<"$exec_line"
system_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
program=$(PATH=$system_path command -v "${command[0]}") || die "the entry's program ${command[0]} is not on the PATH"
[ "$program" = /usr/games/zorbin-remake ] || die "the entry starts $program, not the installed /usr/games/zorbin-remake"

# The manual page, found by name the way a user asks for it.
if command -v man >/dev/null; then
  page=$(man -w zorbin-remake) || die "man finds no page for zorbin-remake"
  [ "$page" = /usr/share/man/man6/zorbin-remake.6.gz ] || die "man finds $page, not the packaged page"
  text=$(MANWIDTH=80 man -P cat zorbin-remake 2>&1) || die "man cannot show zorbin-remake: $text"
  grep -q 'zorbin-remake - single-screen arcade platform game' <<<"$text" ||
    die "man zorbin-remake shows no NAME line: $(head -5 <<<"$text")"
  say "man zorbin-remake shows $page"
else
  say "man is not installed (man-db): the manual page not read"
fi

# Start it in an X server of its own, as a menu would.
e2e_start_x
say "starting \"$exec_line\" from $entry on $DISPLAY"
e2e_start_game env PATH="$system_path" "${command[@]}"
# The first frame: the red girder Imgtaso(0) from pixel (0, 121) of the
# playfield, and the yellow title.
playfield_drawn() { [ "$(count red 0 121 16 17)" -ge 60 ]; }
until_seen 100 playfield_drawn || die "the installed game's window shows no playfield"
[ "$(count yellow 200 8 257 33)" -ge 100 ] || die "the installed game's window shows no title"
say "its window \"Zorbin Remake\" is up, ${WIDTH} x $HEIGHT, the playfield drawn"

# File -> Exit from the keyboard: Alt+F opens the menu, E is Exit's key.
xdotool windowfocus --sync "$window" || die "cannot give the window the keyboard"
e2e_menu e
e2e_wait_exit "File -> Exit"
say "File -> Exit ended it with status 0"

say "removing the package"
as_root apt-get remove -y zorbin-remake >/dev/null || die "apt could not remove zorbin-remake"
installed && die "zorbin-remake is still installed after apt remove"
status=$(dpkg-query -W -f='${db:Status-Status}' zorbin-remake 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] ||
  die "dpkg still keeps zorbin-remake ($status) after apt remove"
while read -r f; do
  [ -e "$f" ] && die "$f is still there after apt remove"
done <<<"$files"
say "removed, none of its $(wc -l <<<"$files") files left;" \
  "checked, installed, started from its menu entry and removed again as expected"
