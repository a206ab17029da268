#!/usr/bin/env bash
# Builds the Debian package, checks what it holds and what it depends on,
# resolves its dependencies as for a machine with nothing installed, then
# installs it on this machine, runs the installed helper and removes it.
#
#   tests/package/test-deb.sh [WORK_DIR]      (default: build-package/ in the source tree)
#
# Needs root (or password-less sudo) for apt-get; exits 77 (skipped) without.
# Refuses to run when tavusystemhelper is already installed, so it never
# removes a package it did not install itself.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "${1:-$src/build-package}" && cd "${1:-$src/build-package}" && pwd)
build=$work/build
out=$work/out
stage=$work/stage

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "SKIP: installing a package needs root or password-less sudo"
  exit 77
fi

step() { printf '\n== %s\n' "$*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits for a dpkg lock held by another apt-get instead of failing at once.
apt_get() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${Status}' tavusystemhelper 2>/dev/null | grep -q 'install ok installed'; }

for tool in cmake cpack dpkg-deb dpkg-shlibdeps file man apt-get; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
installed && fail "tavusystemhelper is installed already; remove it before running this test"

step "build (Release, prefix /usr) and package"
rm -rf "$out" "$stage"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVU_BUILD_TESTS=OFF -DTAVU_BUILD_BENCH=OFF -DTAVU_BUILD_FUZZ=OFF -DTAVU_PACKAGE_TESTS=OFF >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB -B "$out")
deb=$out/tavusystemhelper_2.0.0_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"

step "cmake --install --prefix"
cmake --install "$build" --prefix "$stage" >/dev/null
for f in bin/TavuSystemHelper lib/tavusystemhelper/tavusystemhelper-x11.so \
  lib/tavusystemhelper/tavusystemhelper-wayland.so share/man/man1/TavuSystemHelper.1 \
  share/doc/tavusystemhelper/protocol.md share/doc/tavusystemhelper/README.md; do
  [ -f "$stage/$f" ] || fail "cmake --install --prefix left out $f"
done
[ "$("$stage/bin/TavuSystemHelper" --version)" = "TavuSystemHelper 2.0.0" ] || fail "staged binary"
# The executable itself links no desktop library; its modules do.
needed=$(objdump -p "$stage/bin/TavuSystemHelper" | awk '$1 == "NEEDED" { print $2 }')
grep -Eq 'libX11|libxcb|libwayland|libatspi|libglib|libdbus' <<<"$needed" && fail "the executable links: $needed"
# The staged module is found relative to the staged executable (loaded: the
# X11 backend itself says there is no display).
forced=$(TAVU_PLATFORM=x11 DISPLAY=:4711 "$stage/bin/TavuSystemHelper" --self-test 2>&1) && fail "forced x11 ran"
grep -q 'cannot start (no display' <<<"$forced" || fail "the staged X11 module was not loaded: $forced"

step "package fields and contents"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavusystemhelper ] || fail "Package: $(field Package)"
[ "$(field Version)" = 2.0.0 ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for lib in libc6 libstdc++6 libsimdjson libutf8proc libx11-6 libxcb1 libxtst6 libxi6 libatspi2.0-0; do
  grep -q "\b$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for f in ./usr/bin/TavuSystemHelper ./usr/lib/tavusystemhelper/tavusystemhelper-x11.so \
  ./usr/lib/tavusystemhelper/tavusystemhelper-wayland.so ./usr/share/man/man1/TavuSystemHelper.1 \
  ./usr/share/doc/tavusystemhelper/protocol.md ./usr/share/doc/tavusystemhelper/README.md; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done

step "dependencies resolve on a machine with nothing installed (simulated)"
empty_status=$work/empty-dpkg-status
: >"$empty_status"
apt_get -s -o Dir::State::status="$empty_status" install "$deb" >"$work/clean-root.txt" ||
  fail "dependencies do not resolve from an empty root (see $work/clean-root.txt)"
grep -q '^Inst tavusystemhelper ' "$work/clean-root.txt" || fail "apt would not install the package"
grep -c '^Inst ' "$work/clean-root.txt" | xargs printf 'apt would install %s packages into an empty root\n'
apt_get -s install "$deb" >/dev/null || fail "dependencies do not resolve on this machine"

step "install, run, remove"
trap 'installed && apt_get remove -y tavusystemhelper >/dev/null' EXIT
apt_get install -y "$deb"
[ "$(command -v TavuSystemHelper)" = /usr/bin/TavuSystemHelper ] || fail "TavuSystemHelper is not /usr/bin"
[ "$(/usr/bin/TavuSystemHelper --version)" = "TavuSystemHelper 2.0.0" ] || fail "--version"
forced=$(TAVU_PLATFORM=x11 DISPLAY=:4711 /usr/bin/TavuSystemHelper --self-test 2>&1) && fail "forced x11 ran"
grep -q 'cannot start (no display' <<<"$forced" || fail "the installed X11 module was not loaded: $forced"
self_test=$(TAVU_PLATFORM=headless /usr/bin/TavuSystemHelper --self-test) || fail "--self-test: $self_test"
[ "$self_test" = SELF_TEST_OK ] || fail "--self-test printed: $self_test"
secret=0123456789abcdef0123456789abcdef
answers=$(printf '%s\n' "{\"v\":1,\"id\":\"h\",\"op\":\"hello\",\"secret\":\"$secret\"}" \
  '{"v":1,"id":"s","op":"shutdown"}' | TAVU_PLATFORM=headless TAVU_HELPER_SECRET=$secret /usr/bin/TavuSystemHelper --stdio)
grep -q '"id":"h","ok":true' <<<"$answers" || fail "--stdio hello: $answers"
[ "$(man -w TavuSystemHelper)" = /usr/share/man/man1/TavuSystemHelper.1 ] || fail "man -w: $(man -w TavuSystemHelper)"
man TavuSystemHelper 2>/dev/null | grep -q 'TavuSystemHelper' || fail "man does not render the page"
apt_get remove -y tavusystemhelper
trap - EXIT
installed && fail "still installed after removal"
[ ! -e /usr/bin/TavuSystemHelper ] || fail "/usr/bin/TavuSystemHelper left behind"
[ ! -e /usr/lib/tavusystemhelper ] || fail "/usr/lib/tavusystemhelper left behind"

echo
echo "PASS: $deb"
