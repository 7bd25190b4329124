#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there: the programs,
# the desktop entry (valid, and pointing at the installed program, icon and MIME type), the icon
# in every size, the MIME type of .qcf files, a manual page that documents every option, and the
# user guide in Chinese and English.
# usage: install_test.sh CMAKE BUILD_DIR VERSION
set -uo pipefail
cmake=$1 build=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() {  # program, Debian package
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing: install the Debian package $2"; exit 1; }
}
need desktop-file-validate desktop-file-utils
need update-mime-database shared-mime-info
need groff groff-base

tmp=$(mktemp -d "$build/package-install-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1; }

share=$prefix/share
entry=$share/applications/veltrapax.desktop
mime=$share/mime/packages/veltrapax.xml
man=$share/man/man1/veltrapax-cli.1.gz
for f in "$prefix/bin/veltrapax" "$prefix/bin/veltrapax-cli" "$prefix/bin/veltrapax-sim"; do
  [ -x "$f" ] || fail "$f is not an installed program"
done
# The user guide in both languages, where "帮助..." looks for it.
for f in "$entry" "$mime" "$man" "$share/icons/hicolor/scalable/apps/veltrapax.svg" \
         "$share/doc/veltrapax/guide/index.html" "$share/doc/veltrapax/guide/index.en.html"; do
  [ -s "$f" ] || fail "$f is missing"
done

# Each PNG has the size of its folder (width and height from the IHDR chunk).
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/veltrapax.png
  if [ ! -s "$png" ]; then fail "$png is missing"; continue; fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                  awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w x $h" = "$size x $size" ] || fail "$png is $w x $h pixels"
done

# The entry: valid, and each name in it resolves to an installed file.
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
key() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(key Exec)
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line does not start an installed program"
[[ "$exec_line" == *" %f" ]] || fail "Exec=$exec_line does not take the file opened"
[ -s "$share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon=$(key Icon) is not installed"
[ "$(key MimeType)" = "application/x-veltrapax-config;" ] || fail "MimeType=$(key MimeType)"
[ -n "$(key 'Name\[zh_CN\]')" ] && [ -n "$(key 'Comment\[zh_CN\]')" ] ||
  fail "the entry has no Chinese name or comment"

# The MIME type as shared-mime-info compiles it: *.qcf and the "[veltrapax]" header line.
update-mime-database "$share/mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log"; fail "update-mime-database"; }
grep -qx '50:application/x-veltrapax-config:\*\.qcf' "$share/mime/globs2" ||
  fail "globs2 does not map *.qcf to application/x-veltrapax-config"
grep -qx 'application/x-veltrapax-config text/plain' "$share/mime/subclasses" ||
  fail "application/x-veltrapax-config is not text"
grep -aq '\[veltrapax\]' "$share/mime/magic" || fail "no magic for the [veltrapax] header"

# The manual page: no groff warnings, the installed version, and every option the program's own
# usage texts name.
warnings=$(gzip -dc "$man" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warns on the manual page: $warnings"
page=$(gzip -dc "$man")
grep -q "Veltrapax $version" <<<"$page" || fail "the manual page does not carry version $version"
cli=$prefix/bin/veltrapax-cli
usage=$("$cli" --help; "$cli" poll --help; "$cli" write --help; "$cli" scan --help)
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the manual page does not document $option"
done

# --version of both programs, the desktop one without a display.
[ "$("$cli" --version)" = "veltrapax-cli $version" ] || fail "veltrapax-cli --version: $("$cli" --version)"
gui=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/veltrapax" --version 2>&1)
[ "$gui" = "veltrapax $version" ] || fail "veltrapax --version: $gui"

[ $failures -eq 0 ] && echo "installed files: all checks passed"
[ $failures -eq 0 ]
