#!/usr/bin/env bash
# Builds the libraries the Windows programs link statically, from Debian's own
# sources only, into build/windows-deps/prefix:
#   libxml2     Debian's source package (apt-get source), with Debian's
#               patches; the parser alone, without iconv, ICU, zlib, lzma,
#               Python, HTTP, FTP, programs or tests
#   GoogleTest  the sources Debian's libgtest-dev ships in /usr/src/googletest
#   dtl         header-only: prefix/include/dtl links to the headers of
#               Debian's libdtl-dev, so that the cross build finds them without
#               reading the rest of /usr/include
# The versions and patches used are written to build/windows-deps/VERSIONS.
# Run scripts/install-deps.sh windows first. Builds nothing when already built.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian 12's newest libxml2 source (a point release), the one apt-get source picks.
libxml2_version=2.9.14+dfsg-1.3~deb12u6
root="$PWD/build/windows-deps"
prefix="$root/prefix"
toolchain="$PWD/cmake/windows/mingw-w64-x86_64.cmake"

link_headers() {
  mkdir -p "$prefix/include"
  local library
  for library in dtl; do
    [ -d "/usr/include/$library" ] ||
      { echo "no /usr/include/$library (scripts/install-deps.sh windows)" >&2; exit 1; }
    ln -sfn "/usr/include/$library" "$prefix/include/$library"
  done
}

if [ -f "$root/VERSIONS" ] && grep -qx "libxml2 $libxml2_version" "$root/VERSIONS" &&
   ! grep -q "^expat " "$root/VERSIONS"; then
  link_headers
  echo "Windows libraries already built in $prefix"
  exit 0
fi
rm -rf "$root"
mkdir -p "$root/src"

(cd "$root/src" && apt-get source --only-source "libxml2=$libxml2_version")
libxml2_source=$(find "$root/src" -maxdepth 1 -type d -name 'libxml2-2*' | head -n 1)
# Threads stay on: the window parses on a thread of its own, and libxml2 keeps
# its error handlers per thread only when built with them. Encodings beyond
# UTF-8, UTF-16, ASCII and ISO-8859-x come from handlers the program registers.
cmake -S "$libxml2_source" -B "$root/libxml2-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_THREADS=ON \
  -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ZLIB=OFF \
  -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF \
  -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR=
cmake --build "$root/libxml2-build"
# The library, its headers and CMake files; not its manual.
cmake --install "$root/libxml2-build" --component development

cmake -S /usr/src/googletest -B "$root/gtest-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR=
cmake --build "$root/gtest-build"
cmake --install "$root/gtest-build"

link_headers

gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
dtl_version=$(dpkg-query -W -f='${Version}' libdtl-dev)
{
  echo "libxml2 $libxml2_version"
  echo "libxml2 patches (debian/patches/series):"
  sed 's/^/  /' "$libxml2_source/debian/patches/series"
  echo "googletest $gtest_version (/usr/src/googletest from libgtest-dev)"
  echo "dtl $dtl_version (headers of libdtl-dev)"
} > "$root/VERSIONS"
cat "$root/VERSIONS"
