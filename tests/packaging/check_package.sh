#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it declares and
# holds, has lintian check it when lintian is installed, and starts the
# unpacked program.
#
#   check_package.sh BUILD_DIR RUN_PROGRAM
#
# RUN_PROGRAM is the whole-program test, which starts a program with a
# device folder of pseudo-terminals and ends it with Ctrl+F4.
set -euo pipefail
build=$1 run_program=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb desktop-file-validate; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian packages cmake, dpkg, desktop-file-utils)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(find "$work/out" -maxdepth 1 -name 'flash-firmware_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no flash-firmware_*.deb in $work/out"

# What the program needs at run time on both port kinds.
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6dbus6 qt6-qpa-plugins fonts-liberation; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = flash-firmware ] || fail "package name is not flash-firmware"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/flash-firmware \
         usr/share/man/man1/flash-firmware.1.gz \
         usr/share/doc/flash-firmware/copyright \
         usr/share/doc/flash-firmware/changelog.gz \
         usr/share/applications/flash-firmware.desktop \
         usr/share/icons/hicolor/256x256/apps/flash-firmware.png \
         usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
[ -x "$root/usr/bin/flash-firmware" ] || fail "/usr/bin/flash-firmware is not executable"
# Nothing that only the tests and the try-out use goes to users.
if find "$root" -name 'libftd2xx*' | grep -q .; then
  fail "the package carries the simulated USB library"
fi
rule="$root/usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules"
grep -q 'ATTR{idVendor}=="0403"' "$rule" || fail "the udev rule does not match FTDI's vendor id"
grep -q 'TAG+="uaccess"' "$rule" || fail "the udev rule does not give the seat's user access"

desktop="$root/usr/share/applications/flash-firmware.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=flash-firmware' "$desktop" || fail "the desktop entry does not start flash-firmware"
grep -qx 'Icon=flash-firmware' "$desktop" || fail "the desktop entry does not name the installed icon"

gzip -t "$root/usr/share/man/man1/flash-firmware.1.gz" || fail "the manual page is not a valid gzip file"
zcat "$root/usr/share/man/man1/flash-firmware.1.gz" | grep -q -- 'device\\-dir' ||
  fail "the manual page does not tell of --device-dir"

# lintian is the judge of what Debian expects of a package; none of its
# errors (E:) or warnings (W:) may stand.
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors or warnings on $(basename "$deb"), or could not check it"
  fi
  cat "$work/lintian.log"
else
  echo "lintian is not installed (Debian package lintian): the package is not linted"
fi

"$run_program" "$root/usr/bin/flash-firmware"
echo "package $(basename "$deb") checked"
