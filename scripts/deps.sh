#!/usr/bin/env bash
# Makes sure every Debian package that building, running and testing the
# program needs is installed: the one list of them, checked in one round.
# As root it installs what is missing; as anyone else it prints the command
# that does so and fails.
set -euo pipefail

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
)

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
