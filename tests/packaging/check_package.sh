#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it declares and
# holds, has lintian check it when lintian is installed, runs the unpacked
# command-line program and starts the unpacked window program.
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
for tool in cpack dpkg-deb desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian packages cmake, dpkg, desktop-file-utils, appstream)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(find "$work/out" -maxdepth 1 -name 'flash-firmware_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no flash-firmware_*.deb in $work/out"

# What the program needs at run time on both port kinds.
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6dbus6 libsystemd0 qt6-qpa-plugins fonts-liberation; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = flash-firmware ] || fail "package name is not flash-firmware"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/flash-firmware \
         usr/bin/flash-firmware-cli \
         usr/share/man/man1/flash-firmware.1.gz \
         usr/share/man/man1/flash-firmware-cli.1.gz \
         usr/share/doc/flash-firmware/copyright \
         usr/share/doc/flash-firmware/changelog.gz \
         usr/share/doc/flash-firmware/README.md \
         usr/share/applications/example.quivex.FlashFirmware.desktop \
         usr/share/metainfo/example.quivex.FlashFirmware.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/flash-firmware.png \
         usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules \
         usr/share/bash-completion/completions/flash-firmware-cli \
         usr/share/flash-firmware/translations/flash-firmware_de.qm \
         usr/share/flash-firmware/translations/flash-firmware_fr.qm \
         usr/share/flash-firmware/translations/flash-firmware_es.qm; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
for program in flash-firmware flash-firmware-cli; do
  [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
# Nothing that only the tests and the try-out use goes to users.
if find "$root" -name 'libftd2xx*' | grep -q .; then
  fail "the package carries the simulated USB library"
fi
rule="$root/usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules"
grep -q 'ATTR{idVendor}=="0403"' "$rule" || fail "the udev rule does not match FTDI's vendor id"
grep -q 'TAG+="uaccess"' "$rule" || fail "the udev rule does not give the seat's user access"
for subsystem in usb tty; do
  grep "^SUBSYSTEM==\"$subsystem\"" "$rule" | grep 'idVendor}=="0403"' | grep 'idProduct}=="6001"' \
    | grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' \
    || fail "the udev rule does not keep ModemManager away from the machine's chip ($subsystem)"
done

desktop="$root/usr/share/applications/example.quivex.FlashFirmware.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=flash-firmware %f' "$desktop" || fail "the desktop entry does not start flash-firmware with the file given"
grep -qx 'Icon=flash-firmware' "$desktop" || fail "the desktop entry does not name the installed icon"
# In each language the program speaks.
for language in de fr es; do
  for key in Name GenericName Comment; do
    grep -q "^$key\[$language\]=." "$desktop" || fail "the desktop entry has no $key[$language]"
  done
done
# The manual pages: no control character in the roff (a font change typed
# as a form feed shows as stray letters), and no hyphenation, which breaks
# paths and options across lines.
for page in flash-firmware flash-firmware-cli; do
  roff=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz")
  if printf '%s' "$roff" | LC_ALL=C grep -q '[[:cntrl:]]'; then
    fail "the manual page of $page holds a control character"
  fi
  printf '%s\n' "$roff" | grep -qx '\.nh' || fail "the manual page of $page lets words be hyphenated"
done

# The AppStream entry: valid, under the desktop entry's id, naming the
# entry, both programs and the machine's USB chip.
metainfo="$root/usr/share/metainfo/example.quivex.FlashFirmware.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "the AppStream entry does not validate"
grep -q '<id>example.quivex.FlashFirmware</id>' "$metainfo" || fail "the AppStream id is not the desktop entry's"
grep -q '<launchable type="desktop-id">example.quivex.FlashFirmware.desktop</launchable>' "$metainfo" ||
  fail "the AppStream entry does not launch the desktop entry"
for provided in '<binary>flash-firmware</binary>' '<binary>flash-firmware-cli</binary>' \
                '<modalias>usb:v0403p6001\*</modalias>'; do
  grep -q "$provided" "$metainfo" || fail "the AppStream entry does not provide $provided"
done

man1="$root/usr/share/man/man1"
for page in flash-firmware flash-firmware-cli; do
  gzip -t "$man1/$page.1.gz" || fail "the manual page $page.1.gz is not a valid gzip file"
  zcat "$man1/$page.1.gz" | grep -q -- 'device\\-dir' || fail "the manual page of $page does not tell of --device-dir"
done
for topic in 'list\\-ports' 'EXIT STATUS' 'SIGINT' 'SIGHUP' 'FLASH_FIRMWARE_DEVICE_DIR' '\\-\\-wait' 'JSON OUTPUT'; do
  zcat "$man1/flash-firmware-cli.1.gz" | grep -q -- "$topic" ||
    fail "the manual page of flash-firmware-cli does not tell of $topic"
done
zcat "$man1/flash-firmware.1.gz" | grep -q 'SIGHUP' ||
  fail "the manual page of flash-firmware does not tell what a closed terminal does"
zcat "$man1/flash-firmware.1.gz" | grep -Eq 'flash\\?-firmware\\?-cli' ||
  fail "the manual page of flash-firmware does not point to flash-firmware-cli"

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

# The command-line program runs from the unpacked tree without a display and
# tells the package's version.
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the AppStream entry does not name release $version"
# The command-line program needs no window system at all.
if command -v readelf >/dev/null; then
  needed=$(readelf -d "$root/usr/bin/flash-firmware-cli" | grep NEEDED)
  if echo "$needed" | grep -Eq 'libQt6(Gui|Widgets)'; then
    fail "flash-firmware-cli needs a window library: $needed"
  fi
fi
cli_says=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/flash-firmware-cli" --version 2>&1) ||
  fail "flash-firmware-cli --version failed: $cli_says"
[ "$cli_says" = "flash-firmware-cli $version" ] ||
  fail "flash-firmware-cli --version says \"$cli_says\", not \"flash-firmware-cli $version\""

# The unpacked program finds its catalogues beside it, in ../share.
german=$(LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$root/usr/bin/flash-firmware-cli" --device-dir "$work" --port COM5 "$work/missing.bin" 2>&1) &&
  fail "flash-firmware-cli sent a missing file"
grep -q '^Die Firmware-Datei' <<<"$german" ||
  fail "flash-firmware-cli with LANG=de_DE.UTF-8 does not speak German: $german"

"$run_program" "$root/usr/bin/flash-firmware"
echo "package $(basename "$deb") checked"
