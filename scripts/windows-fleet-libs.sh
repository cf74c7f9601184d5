#!/usr/bin/env bash
# Builds what the fleet's record needs on Windows, once, into the cache:
# OpenSSL 3.0 from Debian's openssl source (its .orig tarball) and libpq
# from Debian's postgresql-15 source, both for x86_64-w64-mingw32, so that
# flash-firmware-cli.exe and flash-firmware.exe reach PostgreSQL with TLS.
#
#   scripts/windows-fleet-libs.sh CACHE_ROOT
#
# Prints the prefix (CACHE_ROOT/libpq-...) on its last line: include/
# (libpq-fe.h, postgres_ext.h, pg_config_ext.h, openssl/), lib/ (import
# libraries libpq.dll.a, libssl.dll.a, libcrypto.dll.a) and bin/ (libpq.dll,
# libssl-3-x64.dll, libcrypto-3-x64.dll). A stamp file marks a whole build;
# a later run reuses it. scripts/windows.sh calls it.
set -euo pipefail

cache_root=${1:?usage: scripts/windows-fleet-libs.sh CACHE_ROOT}
# The PostgreSQL version whose source Debian's archive still serves here
# (the security update's files answer 404), and the OpenSSL of bookworm.
pg_package=postgresql-15
pg_version=15.18-0+deb12u1
ssl_package=openssl
ssl_version=3.0.22
host=x86_64-w64-mingw32
jobs=2

say() { echo "windows-fleet-libs.sh: $*" >&2; }
fail() { echo "windows-fleet-libs.sh: $*" >&2; exit 1; }

options="openssl $ssl_version mingw64 no-tests shared; $pg_package $pg_version --without-readline --without-zlib --without-icu --with-openssl"
hash=$(echo "$options" | sha256sum | cut -c1-12)
prefix=$cache_root/libpq-${pg_version%%-*}-openssl-$ssl_version-$hash
stamp=$prefix/flash-firmware-stamp
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi
downloads=$cache_root/downloads
work=$cache_root/work-libpq-$hash
rm -rf "$work" "$prefix"
mkdir -p "$downloads" "$work" "$prefix/include" "$prefix/lib" "$prefix/bin"
SECONDS=0

# OpenSSL's .orig tarball, checked against the SHA-256 that apt's index gives.
ssl_tar=$downloads/${ssl_package}_$ssl_version.orig.tar.gz
if [ ! -f "$ssl_tar" ]; then
  line=$(apt-get source --print-uris -qq "$ssl_package" 2>/dev/null | grep "${ssl_package}_$ssl_version.orig.tar.gz " | head -n1 || true)
  [ -n "$line" ] || fail "apt knows no source of $ssl_package $ssl_version (Debian's source archives among apt's sources? scripts/windows.sh apt-sources)"
  uri=$(echo "$line" | cut -d"'" -f2)
  sum=$(echo "$line" | sed -n 's/.*SHA256:\([0-9a-f]*\).*/\1/p')
  say "downloading $uri"
  curl -fsSL -o "$ssl_tar.part" "$uri" || fail "could not download $uri"
  echo "$sum  $ssl_tar.part" | sha256sum -c --quiet - || fail "$uri does not have the SHA-256 apt's index gives"
  mv "$ssl_tar.part" "$ssl_tar"
fi

# PostgreSQL's source with Debian's patches.
pg_dsc=$downloads/${pg_package}_$pg_version.dsc
if [ ! -f "$pg_dsc" ]; then
  say "downloading Debian's $pg_package $pg_version source"
  (cd "$downloads" && apt-get source -qq --download-only "$pg_package=$pg_version" >&2) ||
    fail "apt-get source $pg_package=$pg_version failed"
fi

say "building OpenSSL $ssl_version for $host (log: $work/openssl.log)"
tar -xzf "$ssl_tar" -C "$work"
ssl_src=$work/openssl-$ssl_version
(cd "$ssl_src" &&
  ./Configure mingw64 --cross-compile-prefix=$host- no-tests shared --prefix="$prefix" --libdir=lib &&
  nice -n 19 make -j"$jobs" build_libs) >"$work/openssl.log" 2>&1 ||
  { tail -n 30 "$work/openssl.log" >&2; fail "building OpenSSL failed (whole log: $work/openssl.log)"; }
cp -r "$ssl_src/include/openssl" "$prefix/include/"
cp "$ssl_src"/libssl-3-x64.dll "$ssl_src"/libcrypto-3-x64.dll "$prefix/bin/"
cp "$ssl_src"/libssl.dll.a "$ssl_src"/libcrypto.dll.a "$prefix/lib/"

say "building libpq of $pg_package $pg_version for $host (log: $work/libpq.log)"
dpkg-source -x "$pg_dsc" "$work/postgresql" >"$work/unpack.log" 2>&1 ||
  fail "dpkg-source could not unpack $pg_dsc (see $work/unpack.log)"
pg_src=$work/postgresql
(cd "$pg_src" &&
  ./configure --host=$host --without-readline --without-zlib --without-icu --with-openssl \
    --with-includes="$prefix/include" --with-libraries="$prefix/lib" &&
  nice -n 19 make -j"$jobs" -C src/interfaces/libpq) >"$work/libpq.log" 2>&1 ||
  { tail -n 30 "$work/libpq.log" >&2; fail "building libpq failed (whole log: $work/libpq.log)"; }
cp "$pg_src/src/interfaces/libpq/libpq.dll" "$prefix/bin/"
# The import library: PostgreSQL's MinGW build makes it as libpq.a (with
# dlltool, from libpqdll.def).
import=$pg_src/src/interfaces/libpq/libpq.a
[ -f "$import" ] || fail "the libpq build left no import library $import"
cp "$import" "$prefix/lib/libpq.dll.a"
cp "$pg_src/src/interfaces/libpq/libpq-fe.h" "$pg_src/src/include/postgres_ext.h" \
  "$pg_src/src/include/pg_config_ext.h" "$prefix/include/"

{
  echo "libpq of $pg_package $pg_version and OpenSSL $ssl_version for $host, built by scripts/windows-fleet-libs.sh"
  echo "built: $(date -u '+%Y-%m-%d %H:%M UTC') in $((SECONDS / 60)) min"
  echo "options: $options"
} >"$stamp"
rm -rf "$work"
say "built in $((SECONDS / 60)) min into $prefix"
echo "$prefix"
