#!/usr/bin/env bash
# On a Mac: builds the helper's libraries (simdjson, utf8proc) and GoogleTest
# from their release tags as static universal (arm64 + x86_64) libraries for
# macOS 13 and later, installed under PREFIX (default ./macos-deps). Homebrew's
# builds are dynamic and for one architecture only, so they can neither be
# linked into a universal binary nor shipped inside an application bundle.
# Use the result with: cmake --preset default -DCMAKE_PREFIX_PATH=PREFIX
set -euo pipefail
prefix="$(mkdir -p "${1:-macos-deps}" && cd "${1:-macos-deps}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build() {  # build NAME REPO TAG [CMAKE ARGS...]
  local name="$1" repo="$2" tag="$3"
  shift 3
  git clone --quiet --depth 1 --branch "$tag" "$repo" "$work/$name"
  cmake -S "$work/$name" -B "$work/$name/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" -DCMAKE_OSX_DEPLOYMENT_TARGET=13.0 \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$work/$name/build"
  cmake --install "$work/$name/build" >/dev/null
}

# The versions Debian 12 ships, which the Linux build and CI use.
build simdjson https://github.com/simdjson/simdjson.git v3.0.1 -DSIMDJSON_DEVELOPER_MODE=OFF
build utf8proc https://github.com/JuliaStrings/utf8proc.git v2.8.0
build googletest https://github.com/google/googletest.git release-1.12.1 -DINSTALL_GTEST=ON
# The build finds utf8proc through pkg-config; write its file where the
# release did not install one.
pc="$prefix/lib/pkgconfig/libutf8proc.pc"
if [ ! -f "$pc" ]; then
  mkdir -p "$(dirname "$pc")"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: libutf8proc\nDescription: UTF-8 processing\nVersion: 2.8.0\nLibs: -L${libdir} -lutf8proc\nCflags: -I${includedir} -DUTF8PROC_STATIC\n' "$prefix" >"$pc"
fi
echo "macos-deps: universal static libraries in $prefix"
