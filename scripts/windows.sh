#!/usr/bin/env bash
# Builds the program for 64-bit Windows on this Debian machine.
#
#   scripts/windows.sh               every stage that exists (today: Qt)
#   scripts/windows.sh apt-sources   as root: adds Debian's source archives
#                                    to apt, which fetching Qt's source needs
#
# The first stage builds Qt's Core, Gui and Widgets (and Test) for
# x86_64-w64-mingw32 from Debian's own qt6-base source with Debian's patches
# applied, once, into
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/flash-firmware/qt-<version>-<hash>/
#
# where the hash covers the configure options, the toolchain file (without its
# comments) and our own patches to Qt (scripts/windows/qt-patches/). A stamp file written after a
# successful install marks the folder as whole; a later run reuses it. The
# build takes about half an hour on two cores and runs at the lowest priority
# with two jobs, since the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

qt_version=6.4.2
qt_source_package=qt6-base
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
own_patches_dir=$repo/scripts/windows/qt-patches
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/flash-firmware
debian_sources=/etc/apt/sources.list.d/debian.sources
source_list=/etc/apt/sources.list.d/flash-firmware-deb-src.sources
build_jobs=2

# Only what the programs use: no D-Bus, SQL, network, printing, XML, OpenGL,
# Vulkan or Direct2D. The third-party libraries are Qt's bundled copies,
# since Windows has none of them. Debian's repack of the source leaves out
# the Wintab headers, hence no tablet events.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_dbus=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF
  -DINPUT_opengl=no
  -DFEATURE_opengl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite3=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
)

say() { echo "windows.sh: $*"; }
fail() { echo "windows.sh: $*" >&2; exit 1; }

# Debian's source archives are the binary archives that debian.sources
# already names, as deb-src stanzas of their own in a separate file.
add_source_archives() {
  [ "$(id -u)" -eq 0 ] || fail "adding apt sources needs root: run 'sudo $repo/scripts/windows.sh apt-sources'"
  [ -r "$debian_sources" ] || fail "cannot read $debian_sources, which should name Debian's archives"
  local stanzas
  stanzas=$(awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|$|\n)/ {
      sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src")
      sub(/^\n/, "")
      print
    }' "$debian_sources")
  [ -n "$stanzas" ] || fail "$debian_sources names no archive of binary packages (no 'Types: deb' stanza)"
  {
    echo "# Debian's source archives, for scripts/windows.sh of Flash Firmware:"
    echo "# the archives of $debian_sources as deb-src."
    echo
    printf '%s\n' "$stanzas"
  } >"$source_list"
  say "wrote $source_list; updating apt's lists"
  apt-get update -qq || fail "apt-get update failed after adding $source_list"
}

if [ "${1:-}" = apt-sources ]; then
  add_source_archives
  exit 0
elif [ $# -gt 0 ]; then
  fail "unknown argument '$1' (usage: scripts/windows.sh [apt-sources])"
fi

scripts/deps.sh windows

# The cache folder's name: everything that decides what the build makes.
own_patches=()
if [ -d "$own_patches_dir" ]; then
  while IFS= read -r p; do own_patches+=("$p"); done < <(find "$own_patches_dir" -name '*.patch' | LC_ALL=C sort)
fi
qt_hash=$(
  {
    echo "$qt_source_package $qt_version"
    printf '%s\n' "${qt_options[@]}"
    grep -v '^[[:space:]]*\(#\|$\)' "$toolchain"
    for p in "${own_patches[@]}"; do echo "${p##*/}"; cat "$p"; done
  } | sha256sum | cut -c1-12
)
qt_prefix=$cache_root/qt-$qt_version-$qt_hash
qt_stamp=$qt_prefix/flash-firmware-stamp
work=$cache_root/work-qt-$qt_version-$qt_hash
downloads=$cache_root/downloads

# Fetches Debian's qt6-base source of the wanted Qt version into
# $downloads, unless it is there already; prints the .dsc file's path.
fetch_qt_source() {
  local dsc
  dsc=$(find "$downloads" -maxdepth 1 -name "${qt_source_package}_${qt_version}*.dsc" 2>/dev/null | LC_ALL=C sort -V | tail -n1)
  if [ -n "$dsc" ]; then echo "$dsc"; return; fi

  local version
  version=$(apt-cache showsrc "$qt_source_package" 2>/dev/null |
    awk -v want="$qt_version" '$1 == "Version:" && index($2, want) == 1 { print $2 }' |
    sort -V | tail -n1 || true)
  if [ -z "$version" ]; then
    if [ "$(id -u)" -ne 0 ]; then
      {
        echo "windows.sh: apt knows no source of $qt_source_package $qt_version: Debian's source archives are not among apt's sources."
        echo "Add them (a deb-src copy of $debian_sources in $source_list) as root with:"
        echo "  sudo $repo/scripts/windows.sh apt-sources"
        echo "then run scripts/windows.sh again."
      } >&2
      exit 1
    fi
    add_source_archives >&2
    version=$(apt-cache showsrc "$qt_source_package" 2>/dev/null |
      awk -v want="$qt_version" '$1 == "Version:" && index($2, want) == 1 { print $2 }' |
      sort -V | tail -n1 || true)
    [ -n "$version" ] || fail "Debian's source archives offer no $qt_source_package $qt_version (see 'apt-cache showsrc $qt_source_package')"
  fi

  say "downloading Debian's $qt_source_package $version source into $downloads" >&2
  mkdir -p "$downloads"
  (cd "$downloads" && apt-get source -qq --download-only "$qt_source_package=$version" >&2) ||
    fail "apt-get source $qt_source_package=$version failed"
  dsc=$downloads/${qt_source_package}_${version#*:}.dsc
  [ -f "$dsc" ] || fail "apt-get source left no $dsc"
  echo "$dsc"
}

# Unpacks the source with Debian's patches (dpkg-source applies the whole
# debian/patches/series of a 3.0 (quilt) package), then ours.
unpack_qt_source() {
  local dsc=$1 dir=$2
  say "unpacking $(basename "$dsc") with Debian's patches"
  dpkg-source -x "$dsc" "$dir" >"$work/unpack.log" 2>&1 ||
    fail "dpkg-source could not unpack $dsc (see $work/unpack.log)"
  local series=$dir/debian/patches/series applied=$dir/.pc/applied-patches
  if [ -f "$series" ] && grep -qv '^[[:space:]]*\(#\|$\)' "$series"; then
    [ -f "$applied" ] || fail "dpkg-source applied none of Debian's patches in $series"
    local wanted done_
    wanted=$(grep -cv '^[[:space:]]*\(#\|$\)' "$series")
    done_=$(grep -c . "$applied")
    [ "$wanted" -eq "$done_" ] || fail "dpkg-source applied $done_ of the $wanted patches in $series"
    say "Debian's patches applied: $done_"
  fi
  for p in "${own_patches[@]}"; do
    say "applying ${p#"$repo"/}"
    patch -d "$dir" -p1 --forward --batch <"$p" >>"$work/unpack.log" 2>&1 ||
      fail "${p#"$repo"/} does not apply to Debian's $qt_source_package (see $work/unpack.log)"
  done
}

# Reduces ninja's "[n/m] ..." lines to one updating line on a terminal, or
# to a line a minute in a log; everything goes whole into the build log.
show_progress() {
  local log=$1 line last=-60 status=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    status="Qt build: ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps, $((SECONDS / 60)) min"
    if [ -t 1 ]; then
      printf '\r%s ' "$status"
    elif [ $((SECONDS - last)) -ge 60 ]; then
      echo "$status"
      last=$SECONDS
    fi
  done
  [ -t 1 ] && [ -n "$status" ] && echo
  return 0
}

build_qt() {
  local dsc source build
  dsc=$(fetch_qt_source)
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work"
  source=$work/source
  build=$work/build
  unpack_qt_source "$dsc" "$source"

  say "configuring Qt $qt_version for x86_64-w64-mingw32 (log: $work/configure.log)"
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    "${qt_options[@]}" >"$work/configure.log" 2>&1 || {
      tail -n 30 "$work/configure.log" >&2
      fail "configuring Qt failed (whole log: $work/configure.log)"
    }

  say "building Qt with $build_jobs jobs at the lowest priority (log: $work/build.log)"
  SECONDS=0
  if ! nice -n 19 cmake --build "$build" --parallel "$build_jobs" 2>&1 | show_progress "$work/build.log"; then
    grep -B2 -A20 -m3 '^FAILED:' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
    fail "building Qt failed (whole log: $work/build.log)"
  fi
  local minutes=$((SECONDS / 60))

  say "installing Qt into $qt_prefix"
  cmake --install "$build" >"$work/install.log" 2>&1 ||
    fail "installing Qt failed (log: $work/install.log)"
  cp "$build/config.summary" "$qt_prefix/config.summary"
  cp "$work/configure.log" "$qt_prefix/configure.log"
  {
    echo "Qt $qt_version for x86_64-w64-mingw32, built by scripts/windows.sh"
    echo "source: $(basename "$dsc") with Debian's patches and ${#own_patches[@]} of ours"
    echo "built: $(date -u '+%Y-%m-%d %H:%M UTC') in $minutes min with $build_jobs jobs"
    echo "options: ${qt_options[*]}"
  } >"$qt_stamp.tmp"
  mv "$qt_stamp.tmp" "$qt_stamp"
  rm -rf "$work"
  say "Qt built in $minutes min; its configure summary is $qt_prefix/config.summary"
}

if [ -f "$qt_stamp" ]; then
  say "reusing Qt $qt_version for Windows built earlier ($qt_stamp)"
else
  build_qt
fi

missing=()
for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll; do
  [ -f "$qt_prefix/$f" ] || missing+=("$f")
done
[ ${#missing[@]} -eq 0 ] ||
  fail "Qt in $qt_prefix lacks ${missing[*]}; remove that folder to build it again"

cat <<EOF
windows.sh: Qt for Windows is in $qt_prefix
windows.sh: The later stages are not written yet: building flash-firmware and
  flash-firmware-cli with cmake/mingw-w64-x86_64.cmake against that Qt, running
  the tests under Wine and making the NSIS installer will follow here.
EOF
