#!/usr/bin/env bash
# The installed program: `cmake --install` (what `make install` and the Debian package run) staged in a
# scratch folder puts exactly the expected files in place, the menu entry and man pages are valid, the
# installed recorder plays the installed data, and the package built from the same rules lists the same
# files under /usr and depends on the libraries the programs load.
# Arguments: the tonvex binary (its folder is the build).
tonvex=$1
source "$(dirname "$0")/lib.bash"
build=$(dirname "$tonvex")
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")

expected="bin/tonvex
bin/tonvex-capture
share/applications/tonvex.desktop
share/doc/tonvex/LICENSE
share/doc/tonvex/README.md
share/doc/tonvex/copyright
share/icons/hicolor/128x128/apps/tonvex.png
share/icons/hicolor/256x256/apps/tonvex.png
share/icons/hicolor/48x48/apps/tonvex.png
share/man/man6/tonvex-capture.6.gz
share/man/man6/tonvex.6.gz
share/tonvex/tonvex.001
share/tonvex/tonvex.002
share/tonvex/tonvex.003
share/tonvex/tonvex.004
share/tonvex/tonvex.005
share/tonvex/tonvex.006
share/tonvex/tonvex.007
share/tonvex/tonvex.xm"

stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
installed=$(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$installed"))"
echo "ok: the staged install holds the programs, data, menu entry, icons, man pages and documents"

for size in 48 128 256; do
  identify -format '%wx%h %[channels]' "$stage$prefix/share/icons/hicolor/${size}x${size}/apps/tonvex.png" \
    | grep -q "^${size}x${size} srgba" || fail "the ${size} px icon is not a ${size} x ${size} picture with alpha"
done
echo "ok: icons at 48, 128 and 256 px"

desktop-file-validate "$stage$prefix/share/applications/tonvex.desktop" || fail "the menu entry is not valid"
grep -qx 'Categories=Game;' "$stage$prefix/share/applications/tonvex.desktop" || fail "the menu entry is not a game"
echo "ok: the menu entry validates"

for page in tonvex tonvex-capture; do
  file="$stage$prefix/share/man/man6/$page.6.gz"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt") || fail "man cannot show $page(6)"
  [[ -z "$warnings" ]] || fail "$page(6) has mistakes: $warnings"
  grep -q -- '--help' "$scratch/$page.txt" || fail "$page(6) does not list the options"
  grep -q "$prefix/share/tonvex" "$scratch/$page.txt" || fail "$page(6) does not name the data folder"
done
echo "ok: both man pages render without warnings"

set +e
"$stage$prefix/bin/tonvex-capture" --data "$stage$prefix/share/tonvex" --esc-at 3s --no-progress \
  --log "$scratch/show.log" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
set -e
[[ $status -eq 0 ]] || fail "the installed recorder ended with status $status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "the installed recorder did not print the banner: $(cat "$scratch/out")"
grep -q '"event":"open","file":"tonvex.001"' "$scratch/show.log" || fail "the installed show did not open its first picture file"
echo "ok: the installed recorder plays the installed data"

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

# Uninstalling the staged install takes away every file and every folder the install made.
"$(dirname "$0")/../../scripts/uninstall" "$build" "$stage" >"$scratch/uninstall.log" || fail "uninstall failed"
left=$(find "$stage" -mindepth 1)
[[ -z "$left" ]] || fail "uninstall left: $left"
echo "ok: $(cat "$scratch/uninstall.log")"
