#!/usr/bin/env bash
# Builds the program for 64-bit Windows on this Debian machine, packs it and
# tests it under Wine.
#
#   scripts/windows.sh               builds Qt once, then the programs, the
#                                    program folder, the installer and the zip
#   scripts/windows.sh --test        the same with the Qt Test programs that
#                                    run on Windows, then these and the
#                                    Windows tests under Wine
#                                    (tests/windows/wine_tests.py)
#   scripts/windows.sh sqlite        builds SQLite for Windows alone (stage 1b)
#   scripts/windows.sh apt-sources   as root: adds Debian's source archives
#                                    to apt, which fetching Qt's and SQLite's
#                                    sources needs
#   scripts/windows.sh --help        this text
#
# Stage 1 builds Qt's Core, Gui and Widgets (and Test) for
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
#
# Stage 1b builds SQLite (the flash history's database) as sqlite3.dll from
# Debian's own sqlite3 source, the version the Linux build links, once, into
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/flash-firmware/sqlite-<version>-<hash>/
#
# (`./configure && make sqlite3.c` makes the amalgamation, with tclsh; the
# MinGW compiler makes the DLL and its import library).
#
# Stage 1c builds OpenSSL 3.0 and libpq for the fleet's record from
# Debian's sources, once, into the cache (scripts/windows-fleet-libs.sh).
#
# Stage 2 cross-builds flash-firmware.exe and flash-firmware-cli.exe with
# cmake/mingw-w64-x86_64.cmake against that Qt into build-windows/ (Release;
# with --test also the Qt Test programs of tests/windows/CMakeLists.txt;
# ccache when it is installed).
#
# Stage 3 gathers the program folder build-windows/FlashFirmware/ from one
# list (`shipped` below): both programs, the Qt DLLs and plugins they load,
# SQLite, libpq and OpenSSL; then the MinGW runtime DLLs they link (found by
# walking the DLL imports; a DLL that is neither gathered nor part of
# Windows stops the script), qt.conf, the translations, all stripped; then
# checks the folder against the same list. With --test, it gathers
# build-windows/QtTests/ too: that folder with the Qt Test programs and
# what they load beyond it.
#
# Stage 4 packs that folder: build-windows/flash-firmware-<version>-setup.exe
# with NSIS (packaging/windows/flash-firmware.nsi: a per-user install
# without administrator rights) and build-windows/flash-firmware-<version>-windows.zip.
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

# What the program folder ships, the one list that the builds are checked
# against, the folder is gathered from and checked by (the installer and the
# zip pack the folder). Each entry is FROM:PATH: FROM the build that makes the
# file (build: the programs' own; qt; sqlite; fleet: libpq and OpenSSL), PATH
# its path there. In the folder a file of bin/ stands at the top, a plugin
# in its plugins/ folder (platforms/, styles/).
shipped=(
  build:bin/flash-firmware.exe
  build:bin/flash-firmware-cli.exe
  qt:bin/Qt6Core.dll
  qt:bin/Qt6Gui.dll
  qt:bin/Qt6Widgets.dll
  qt:plugins/platforms/qwindows.dll
  qt:plugins/styles/qwindowsvistastyle.dll
  sqlite:bin/sqlite3.dll
  fleet:bin/libpq.dll
  fleet:bin/libssl-3-x64.dll
  fleet:bin/libcrypto-3-x64.dll
)
# Beside them: qt.conf, the catalogues (translations/), and MinGW's runtime
# DLLs, which the walk of the imports finds; the check makes sure it did.
shipped_runtime=(libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
# What the Qt Test programs load beyond the shipped files; never shipped.
test_extras=(qt:bin/Qt6Test.dll qt:plugins/platforms/qoffscreen.dll)

# The file an entry names, and its place in a program folder.
source_of() {
  local from=${1%%:*} path=${1#*:}
  case "$from" in
    build) echo "$build/$path" ;;
    qt) echo "$qt_prefix/$path" ;;
    sqlite) echo "$sqlite_prefix/$path" ;;
    fleet) echo "$fleet_prefix/$path" ;;
    *) fail "the entry $1 comes from no known build" ;;
  esac
}
place_of() {
  local path=${1#*:}
  path=${path#bin/}
  echo "${path#plugins/}"
}
# Fails unless every entry from FROM (of the shipped files and the tests'
# extras) is where that build leaves it; `hint` says what to do then.
check_made() {
  local from=$1 hint=$2 entry missing=()
  for entry in "${shipped[@]}" "${test_extras[@]}"; do
    [ "${entry%%:*}" = "$from" ] || continue
    [ -f "$(source_of "$entry")" ] || missing+=("$(source_of "$entry")")
  done
  [ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]}; $hint"
}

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

usage="usage: scripts/windows.sh [--test | sqlite | apt-sources | --help]"
run_tests=
sqlite_only=
case "${1:-}" in
  '') ;;
  --test) run_tests=1 ;;
  sqlite) sqlite_only=1 ;;
  apt-sources)
    add_source_archives
    exit 0
    ;;
  -h | --help)
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
    exit 0
    ;;
  *) fail "unknown argument '$1' ($usage)" ;;
esac
[ $# -le 1 ] || fail "one argument at most ($usage)"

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

# Stage 1b: SQLite. The version is the one of Debian's libsqlite3-dev,
# which the Linux build links.
sqlite_source_package=sqlite3
sqlite_version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null | sed 's/-[^-]*$//')
[ -n "$sqlite_version" ] || fail "libsqlite3-dev is not installed (scripts/deps.sh installs it)"
sqlite_cflags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_OMIT_LOAD_EXTENSION)
sqlite_hash=$(printf '%s\n' "$sqlite_version" "${sqlite_cflags[@]}" | sha256sum | cut -c1-12)
sqlite_prefix=$cache_root/sqlite-$sqlite_version-$sqlite_hash
sqlite_stamp=$sqlite_prefix/flash-firmware-stamp

build_sqlite() {
  local dsc version swork=$cache_root/work-sqlite-$sqlite_version-$sqlite_hash
  dsc=$(find "$downloads" -maxdepth 1 -name "${sqlite_source_package}_${sqlite_version}*.dsc" 2>/dev/null |
    LC_ALL=C sort -V | tail -n1)
  if [ -z "$dsc" ]; then
    version=$(apt-cache showsrc "$sqlite_source_package" 2>/dev/null |
      awk -v want="$sqlite_version" '$1 == "Version:" && index($2, want) == 1 { print $2 }' | sort -V | tail -n1 || true)
    [ -n "$version" ] ||
      fail "apt knows no source of $sqlite_source_package $sqlite_version: run 'sudo $repo/scripts/windows.sh apt-sources'"
    say "downloading Debian's $sqlite_source_package $version source into $downloads"
    mkdir -p "$downloads"
    (cd "$downloads" && apt-get source -qq --download-only "$sqlite_source_package=$version" >&2) ||
      fail "apt-get source $sqlite_source_package=$version failed"
    dsc=$downloads/${sqlite_source_package}_${version#*:}.dsc
    [ -f "$dsc" ] || fail "apt-get source left no $dsc"
  fi
  rm -rf "$swork" "$sqlite_prefix"
  mkdir -p "$swork"
  say "building SQLite $sqlite_version for Windows (log: $swork/build.log)"
  dpkg-source -x "$dsc" "$swork/source" >"$swork/build.log" 2>&1 ||
    fail "dpkg-source could not unpack $dsc (see $swork/build.log)"
  command -v tclsh >/dev/null || fail "making sqlite3.c needs tclsh (the package tcl; scripts/deps.sh windows installs it)"
  (cd "$swork/source" && ./configure && make sqlite3.c) >>"$swork/build.log" 2>&1 ||
    fail "making SQLite's sqlite3.c failed (see $swork/build.log)"
  mkdir -p "$sqlite_prefix/bin" "$sqlite_prefix/lib" "$sqlite_prefix/include"
  nice -n 10 x86_64-w64-mingw32-gcc "${sqlite_cflags[@]}" -shared "$swork/source/sqlite3.c" \
    -o "$sqlite_prefix/bin/sqlite3.dll" -Wl,--out-implib,"$sqlite_prefix/lib/libsqlite3.dll.a" \
    >>"$swork/build.log" 2>&1 || fail "compiling sqlite3.dll failed (see $swork/build.log)"
  cp "$swork/source/sqlite3.h" "$swork/source/sqlite3ext.h" "$sqlite_prefix/include/"
  printf 'SQLite %s from %s\n' "$sqlite_version" "$(basename "$dsc")" >"$sqlite_stamp"
  rm -rf "$swork"
}

if [ -f "$sqlite_stamp" ]; then
  say "reusing SQLite $sqlite_version for Windows built earlier ($sqlite_stamp)"
else
  build_sqlite
fi
[ -f "$sqlite_prefix/lib/libsqlite3.dll.a" ] ||
  fail "SQLite in $sqlite_prefix lacks its import library; remove that folder to build it again"
check_made sqlite "remove $sqlite_prefix to build SQLite again"
say "SQLite for Windows is in $sqlite_prefix"
[ -z "$sqlite_only" ] || exit 0

if [ -f "$qt_stamp" ]; then
  say "reusing Qt $qt_version for Windows built earlier ($qt_stamp)"
else
  build_qt
fi

check_made qt "remove $qt_prefix to build Qt again"

say "Qt for Windows is in $qt_prefix"

# Stage 1b: libpq and OpenSSL for the fleet's record, once, into the cache.
fleet_prefix=$("$repo/scripts/windows-fleet-libs.sh" "$cache_root" | tail -n1)
check_made fleet "remove $fleet_prefix to build libpq and OpenSSL again"
say "libpq and OpenSSL for Windows are in $fleet_prefix"

# Stage 2: the programs.
version=$(sed -n 's/^project(flash-firmware VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "CMakeLists.txt names no version in its project() line"
build=$repo/build-windows
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
say "building Flash Firmware $version for Windows in $build (log: $build/build.log)"
mkdir -p "$build"
SECONDS=0
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$qt_prefix;$fleet_prefix" \
  -DQT_HOST_PATH=/usr \
  -DSQLite3_INCLUDE_DIR="$sqlite_prefix/include" \
  -DSQLite3_LIBRARY="$sqlite_prefix/lib/libsqlite3.dll.a" \
  -DCMAKE_BUILD_TYPE=Release \
  -DFLASH_BUILD_TESTS="$([ -n "$run_tests" ] && echo ON || echo OFF)" \
  "${launcher[@]}" >"$build/configure.log" 2>&1 || {
    tail -n 30 "$build/configure.log" >&2
    fail "configuring the Windows build failed (whole log: $build/configure.log)"
  }
if ! nice -n 10 cmake --build "$build" --parallel "$build_jobs" >"$build/build.log" 2>&1; then
  grep -B2 -A20 -m3 '^FAILED:' "$build/build.log" >&2 || tail -n 40 "$build/build.log" >&2
  fail "building the programs for Windows failed (whole log: $build/build.log)"
fi
check_made build "the build did not make them (see $build/build.log)"
say "programs built in $SECONDS s"

# Stage 3: the program folder.
folder=$build/FlashFirmware
mingw_prefix=x86_64-w64-mingw32
# Copies the entries into the program folder `into`, each to its place.
copy_entries() {
  local into=$1 entry place
  shift
  for entry in "$@"; do
    place=$into/$(place_of "$entry")
    mkdir -p "$(dirname "$place")"
    cp "$(source_of "$entry")" "$place"
  done
}

gather_folder() {
  rm -rf "$folder"
  mkdir -p "$folder/translations"
  copy_entries "$folder" "${shipped[@]}"
  # The pictures are PNG files, which QtGui reads itself: no image-format
  # plugin is needed as long as Qt was built that way.
  grep -q '^#define QT_FEATURE_imageformat_png 1' "$qt_prefix/include/QtGui/qtgui-config.h" ||
    fail "the Qt in $qt_prefix reads no PNG by itself: the programs' pictures would need the PNG plugin"

  # Our catalogues, and Qt's own for the same languages (message box
  # buttons, the file dialog) where Debian's qt6-translations-l10n has them.
  local qm language found=0
  for qm in "$build"/share/flash-firmware/translations/flash-firmware_*.qm; do
    [ -f "$qm" ] || continue
    cp "$qm" "$folder/translations/"
    found=$((found + 1))
    language=${qm##*/flash-firmware_}
    language=${language%.qm}
    [ -f "/usr/share/qt6/translations/qtbase_$language.qm" ] &&
      cp "/usr/share/qt6/translations/qtbase_$language.qm" "$folder/translations/"
  done
  [ "$found" -gt 0 ] || fail "the build made no catalogues in $build/share/flash-firmware/translations"
  # Qt finds its plugins and its catalogues relative to the program folder.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$folder/qt.conf"

  gather_imports "$folder" "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
  find "$folder" -name '*.exe' -exec "$mingw_prefix-strip" --strip-all {} +
  find "$folder" -name '*.dll' -exec "$mingw_prefix-strip" --strip-unneeded {} +
}

# The DLLs that the given files of the folder `into` import, again and again
# until nothing new is needed: from MinGW's runtime, or Windows' own.
gather_imports() {
  local into=$1 f name lower seen=" " path
  shift
  local todo=("$@")
  while [ ${#todo[@]} -gt 0 ]; do
    f=${todo[0]}
    todo=("${todo[@]:1}")
    while read -r name; do
      lower=${name,,}
      [[ $seen == *" $lower "* ]] && continue
      seen+="$lower "
      [ -f "$into/$name" ] && continue
      # Windows finds DLLs whatever their case (libpq imports as LIBPQ.dll).
      [ -n "$(find "$into" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
      if is_windows_dll "$lower"; then continue; fi
      path=$("$mingw_prefix-g++-posix" -print-file-name="$name")
      [ -f "$path" ] || fail "${f#"$into"/} needs $name, which is neither part of Windows nor found in MinGW-w64's runtime"
      cp "$path" "$into/$name"
      todo+=("$into/$name")
    done < <("$mingw_prefix-objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
}

# The DLLs every Windows has (and Wine provides): the ones the programs and
# Qt import today. One not listed here stops the gathering, so that a new
# dependency is looked at, not forgotten.
is_windows_dll() {
  case "$1" in
    api-ms-win-*.dll) return 0 ;;
    advapi32.dll | authz.dll | bcrypt.dll | cfgmgr32.dll | comctl32.dll | comdlg32.dll | crypt32.dll | \
      d3d9.dll | d3d11.dll | secur32.dll | wldap32.dll | \
      dwmapi.dll | dxgi.dll | gdi32.dll | imm32.dll | kernel32.dll | mpr.dll | msvcrt.dll | \
      netapi32.dll | ntdll.dll | ole32.dll | oleaut32.dll | powrprof.dll | setupapi.dll | shcore.dll | \
      shell32.dll | shlwapi.dll | user32.dll | userenv.dll | uxtheme.dll | version.dll | winmm.dll | \
      ws2_32.dll | wtsapi32.dll) return 0 ;;
  esac
  return 1
}

# Without its platform plugin Qt shows a message box and waits for a click:
# no program may start from a folder that lacks it.
check_folder() {
  local f entry missing=()
  for entry in "${shipped[@]}"; do
    f=$(place_of "$entry")
    [ -f "$folder/$f" ] || missing+=("$f")
  done
  for f in qt.conf "${shipped_runtime[@]}"; do
    [ -f "$folder/$f" ] || missing+=("$f")
  done
  compgen -G "$folder/translations/flash-firmware_*.qm" >/dev/null || missing+=("translations/flash-firmware_*.qm")
  [ ${#missing[@]} -eq 0 ] || fail "the program folder $folder lacks ${missing[*]}"
}

SECONDS=0
gather_folder
check_folder
say "program folder $folder gathered in $SECONDS s ($(du -sh "$folder" | cut -f1))"

# Stage 4: the installer and the zip.
SECONDS=0
setup=$build/flash-firmware-$version-setup.exe
zipfile=$build/flash-firmware-$version-windows.zip
rm -f "$setup" "$zipfile"
# What the uninstaller removes: the files of the folder, then its folders,
# the deepest first.
installed=$build/installed-files.nsh
{
  (cd "$folder" && find . -type f | LC_ALL=C sort) | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  (cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} >"$installed"
makensis -V2 -NOCD -DVERSION="$version" -DSOURCE="$folder" -DFILES="$installed" -DOUTFILE="$setup" \
  "$repo/packaging/windows/flash-firmware.nsi" >"$build/nsis.log" 2>&1 || {
    tail -n 30 "$build/nsis.log" >&2
    fail "makensis failed (whole log: $build/nsis.log)"
  }
(cd "$build" && zip -q -r -X "$zipfile" "$(basename "$folder")") || fail "zip could not pack $folder"
say "packed in $SECONDS s: $setup ($(du -h "$setup" | cut -f1)), $zipfile ($(du -h "$zipfile" | cut -f1))"

# The Qt Test programs built for Windows (tests/windows/CMakeLists.txt
# names them in qt-tests.txt) in a folder of their own: the program folder,
# the tests' extras, the programs and what they import.
gather_tests_folder() {
  local into=$1 name programs=()
  [ -f "$build/tests/qt-tests.txt" ] || fail "the build wrote no list of its Qt Test programs ($build/tests/qt-tests.txt)"
  rm -rf "$into"
  cp -a "$folder" "$into"
  copy_entries "$into" "${test_extras[@]}"
  # The simulated USB machine, as FTDI's library beside the programs (the
  # link contract table's USB rows).
  cp "$build/usb-sim/ftd2xx.dll" "$into/"
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    [ -f "$build/tests/qt/$name" ] || fail "the build made no $build/tests/qt/$name"
    cp "$build/tests/qt/$name" "$into/"
    programs+=("$into/$name")
  done <"$build/tests/qt-tests.txt"
  [ ${#programs[@]} -gt 0 ] || fail "$build/tests/qt-tests.txt names no Qt Test program"
  gather_imports "$into" "${programs[@]}" "$into"/Qt6Test.dll "$into"/platforms/qoffscreen.dll
}

if [ -n "$run_tests" ]; then
  # The simulated USB driver, beside the program in the tests only.
  [ -f "$build/usb-sim/ftd2xx.dll" ] || fail "the build made no simulated driver library $build/usb-sim/ftd2xx.dll"
  tests_folder=$build/QtTests
  SECONDS=0
  gather_tests_folder "$tests_folder"
  say "Qt Test programs gathered in $tests_folder in $SECONDS s"
  say "running the Windows tests under Wine"
  SECONDS=0
  python3 "$repo/tests/windows/wine_tests.py" --folder "$folder" --usb-sim "$build/usb-sim/ftd2xx.dll" \
    --uia-probe "$build/tests/uia_window.exe" --file-holder "$build/tests/hold_file.exe" \
    --qt-tests "$tests_folder" \
    --setup "$setup" --screenshot "$build/window-under-wine.png" ||
    fail "the Windows tests failed (after $SECONDS s)"
  say "the Windows tests passed in $SECONDS s"
fi
