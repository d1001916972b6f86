#!/usr/bin/env bash
# The installed program: `cmake --install` (what `make install` and the Debian package run) staged in a
# scratch folder puts exactly the expected files in place, the menu entry and man pages are valid, the
# installed recorder plays the installed data, and the package built from the same rules lists the same
# files under /usr and depends on the libraries the programs load.
# cases: staged package
# Arguments: the tonvex binary (its folder is the build).
tonvex=$1
source "$(dirname "$0")/lib.bash"
build=$(dirname "$tonvex")
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")

expected="games/tonvex
games/tonvex-capture
share/applications/tonvex.desktop
share/doc/tonvex/README.md
share/doc/tonvex/changelog.gz
share/doc/tonvex/copyright
share/doc/tonvex/tunnel.png
share/games/tonvex/tonvex.001
share/games/tonvex/tonvex.002
share/games/tonvex/tonvex.003
share/games/tonvex/tonvex.004
share/games/tonvex/tonvex.005
share/games/tonvex/tonvex.006
share/games/tonvex/tonvex.007
share/games/tonvex/tonvex.xm
share/icons/hicolor/128x128/apps/tonvex.png
share/icons/hicolor/256x256/apps/tonvex.png
share/icons/hicolor/48x48/apps/tonvex.png
share/icons/hicolor/scalable/apps/tonvex.svg
share/man/man6/tonvex-capture.6.gz
share/man/man6/tonvex.6.gz
share/metainfo/org.tonvex.tonvex.metainfo.xml"

# The package, built from the build's own install rules.
if case_wanted package; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
  deb=$(ls "$scratch"/package/tonvex_*.deb)
  packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
  [[ "$packaged" == "$expected" ]] || fail "the package's files differ: $(diff <(echo "$expected") <(echo "$packaged"))"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libsdl2-2.0-0 libxmp4 libpng16-16 libncursesw6; do
    [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
  done
  echo "ok: the package holds the same files under /usr and depends on $depends"

  # lintian, pedantic: no error, no warning. (The notes that remain are the README's, for packagers.)
  lintian --pedantic --info --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian.log")"
  echo "ok: lintian finds no error and no warning in the package"
fi

# The install staged in a folder, as packagers do, and taken away again.
case_wanted staged || exit 0
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
installed=$(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$installed"))"
echo "ok: the staged install holds the programs, data, menu entry, icons, man pages and documents"

for size in 48 128 256; do
  identify -format '%wx%h %[channels]' "$stage$prefix/share/icons/hicolor/${size}x${size}/apps/tonvex.png" \
    | grep -q "^${size}x${size} srgba" || fail "the ${size} px icon is not a ${size} x ${size} picture with alpha"
done
# The scalable icon is the same picture: drawn at 256 px it is within a few per cent of the 256 px icon.
icons="$stage$prefix/share/icons/hicolor"
rsvg-convert -w 256 -h 256 "$icons/scalable/apps/tonvex.svg" -o "$scratch/svg256.png" || fail "the scalable icon does not render"
# (compare's status is 1 for pictures that differ at all: its figure is what counts.)
difference=$({ compare -metric RMSE "$icons/256x256/apps/tonvex.png" "$scratch/svg256.png" null: 2>&1 || true; } |
  sed -E 's/.*\((.*)\)/\1/')
awk -v d="$difference" 'BEGIN { exit !(d < 0.06) }' || fail "the scalable icon differs from the 256 px one: RMSE $difference"
echo "ok: icons at 48, 128 and 256 px, and a scalable one of the same picture (RMSE $difference)"

desktop-file-validate "$stage$prefix/share/applications/tonvex.desktop" || fail "the menu entry is not valid"
grep -qx 'Categories=Game;' "$stage$prefix/share/applications/tonvex.desktop" || fail "the menu entry is not a game"
echo "ok: the menu entry validates"

metainfo="$stage$prefix/share/metainfo/org.tonvex.tonvex.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
  fail "the AppStream entry does not validate: $(cat "$scratch/appstream.log")"
grep -q '^✔ Validation was successful.$' "$scratch/appstream.log" || fail "AppStream remarks: $(cat "$scratch/appstream.log")"
grep -q '<launchable type="desktop-id">tonvex.desktop</launchable>' "$metainfo" || fail "the AppStream entry names no menu entry"
identify -format '%wx%h' "$stage$prefix/share/doc/tonvex/tunnel.png" | grep -qx 1280x960 ||
  fail "the screenshot is not 1280 x 960"
echo "ok: the AppStream entry validates, pedantic, and its screenshot is the recorder's"

for page in tonvex tonvex-capture; do
  file="$stage$prefix/share/man/man6/$page.6.gz"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt") || fail "man cannot show $page(6)"
  [[ -z "$warnings" ]] || fail "$page(6) has mistakes: $warnings"
  grep -q -- '--help' "$scratch/$page.txt" || fail "$page(6) does not list the options"
  grep -q "$prefix/share/games/tonvex" "$scratch/$page.txt" || fail "$page(6) does not name the data folder"
done
echo "ok: both man pages render without warnings"

set +e
"$stage$prefix/games/tonvex-capture" --data "$stage$prefix/share/games/tonvex" --esc-at 3s --no-progress \
  --log "$scratch/show.log" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
set -e
[[ $status -eq 0 ]] || fail "the installed recorder ended with status $status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "the installed recorder did not print the banner: $(cat "$scratch/out")"
grep -q '"event":"open","file":"tonvex.001"' "$scratch/show.log" || fail "the installed show did not open its first picture file"
echo "ok: the installed recorder plays the installed data"

# The installed program's window carries its own icon, for the window manager's title bar and switcher.
start_xvfb
"$stage$prefix/games/tonvex" --data "$stage$prefix/share/games/tonvex" --sound none </dev/null >/dev/null 2>"$scratch/err" &
show_pid=$!
window=$(wait_for_window)
[[ -n "$window" ]] || fail "the installed program showed no window: $(cat "$scratch/err")"
xprop -id "$window" _NET_WM_ICON >"$scratch/icon.txt"
kill -INT "$show_pid"
wait_show
grep -q '^_NET_WM_ICON(CARDINAL) = .*Icon (64 x 64):' "$scratch/icon.txt" ||
  fail "the window has no 64 x 64 icon: $(head -n 2 "$scratch/icon.txt")"
stop_xvfb
echo "ok: the window has its icon (64 x 64)"

# Uninstalling the staged install takes away every file and every folder the install made.
"$(dirname "$0")/../../scripts/uninstall" "$build" "$stage" >"$scratch/uninstall.log" || fail "uninstall failed"
left=$(find "$stage" -mindepth 1)
[[ -z "$left" ]] || fail "uninstall left: $left"
echo "ok: $(cat "$scratch/uninstall.log")"
