#!/usr/bin/env bash
# Makes sure every Debian package that building, running and testing the
# program needs is installed: the one list of them, checked in one round.
# As root it installs what is missing; as anyone else it prints the command
# that does so and fails.
#
#   scripts/deps.sh           the Linux build, its tests and its package
#   scripts/deps.sh windows   the same, plus what the Windows build needs
#
# The Windows group stays out of the plain list, so that building and
# testing on Linux never pulls in the cross compilers or Wine.
set -euo pipefail

group=${1:-}
case "$group" in
  ''|windows) ;;
  *) echo "deps.sh: unknown group '$group' (known: windows)" >&2; exit 2 ;;
esac

packages=(
  # Building; the USB backend over libftdi reads libftdi's and libusb's
  # headers (both libraries are loaded at run time, never linked)
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
  libftdi1-dev libusb-1.0-0-dev
  # Qt's translation tools: lrelease compiles the catalogues in translations/
  # at build time, lupdate keeps them in step with the sources
  qt6-l10n-tools
  # sd-bus, for reaching D-Bus buses with a time limit
  libsystemd-dev
  # The flash history is a SQLite database; tests hold it locked from the
  # sqlite3 shell as another program would
  libsqlite3-dev sqlite3
  # Running: Qt's window system plugins, the fonts the windows name, and
  # libftdi for USB when FTDI's D2XX library is not installed
  qt6-qpa-plugins fonts-liberation libftdi1-2
  # Qt's own texts (message box buttons, the file dialog) in the operator's
  # language
  qt6-translations-l10n
  # The whole program on a virtual display, driven like a user would
  # (xauth is what xvfb-run needs), with pseudo-terminals made in python3
  xvfb xauth xdotool python3
  # The libftdi backend against an emulated FTDI chip
  umockdev libumockdev-dev
  # The package: built by cpack, checked with dpkg-deb, desktop-file-validate,
  # appstreamcli and lintian
  dpkg desktop-file-utils appstream lintian
  # Desktop services on private D-Bus buses, with mock services, and a bus
  # that misbehaves after its welcome (GLib tells it a message's length)
  dbus-daemon python3-dbusmock python3-gi
  # test.sh names the tests still running (pgrep, ps)
  procps
  # The fleet's record: libpq and SQLite's C API to build with, and a
  # PostgreSQL server that the fleet's tests start themselves (initdb,
  # pg_ctl); setpriv runs it as nobody when the tests run as root
  libpq-dev libsqlite3-dev postgresql util-linux
)

windows_packages=(
  # The MinGW-w64 cross compilers for 64-bit Windows, with POSIX threads
  # (Qt needs std::thread and std::mutex), and their binutils (windres)
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # Qt's source as Debian ships it, security patches applied (apt-get
  # source, dpkg-source), and the archives it comes in
  dpkg-dev xz-utils
  # The installer and the zip file
  nsis zip
  # SQLite's amalgamation sqlite3.c is made by a Tcl script
  tcl
  # Running the Windows programs and their tests on this machine, and the
  # window's screenshot (import)
  wine wine64 fonts-wine imagemagick
  # The X libraries Wine's display driver loads where it finds them (libwine
  # only recommends them): the window under Wine looks the same everywhere
  libxrender1 libxcursor1 libxrandr2 libxi6 libxfixes3 libxcomposite1 libxinerama1
)
[ "$group" = windows ] && packages+=("${windows_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing the missing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  $install -qq
else
  echo "Some Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get update && sudo $install" >&2
  exit 1
fi
