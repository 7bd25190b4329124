#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its name, its control fields (the
# dependencies come from dpkg-shlibdeps) and that it holds the programs, the desktop entry, the
# MIME type, the icon and the manual page.
# usage: deb_test.sh CPACK BUILD_DIR VERSION
set -uo pipefail
cpack=$1 build=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v dpkg-shlibdeps >/dev/null ||
  { echo "FAIL: dpkg-shlibdeps is missing: install the Debian package dpkg-dev"; exit 1; }

tmp=$(mktemp -d "$build/package-deb-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$tmp") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
deb=$tmp/veltrapax_${version}_$(dpkg --print-architecture).deb
[ -s "$deb" ] || { ls "$tmp"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = veltrapax ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for p in libc6 libqt6core6 libqt6widgets6 libmosquitto1 qt6-qpa-plugins; do
  grep -qE "(^|[,|] *)$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in ./usr/bin/veltrapax ./usr/bin/veltrapax-cli ./usr/bin/veltrapax-sim \
         ./usr/share/applications/veltrapax.desktop \
         ./usr/share/mime/packages/veltrapax.xml \
         ./usr/share/icons/hicolor/scalable/apps/veltrapax.svg \
         ./usr/share/icons/hicolor/48x48/apps/veltrapax.png \
         ./usr/share/man/man1/veltrapax-cli.1.gz; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

[ $failures -eq 0 ] && echo "$(basename "$deb"): all checks passed"
[ $failures -eq 0 ]
