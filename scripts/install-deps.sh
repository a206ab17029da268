#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and demo the helper.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config git file man-db valgrind \
  libsimdjson-dev libutf8proc-dev libbz2-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libx11-dev libx11-xcb-dev libxtst-dev libxfixes-dev libxi-dev libxcb1-dev libxcb-xfixes0-dev libatspi2.0-dev libglib2.0-dev \
  libwayland-dev libwayland-bin libxkbcommon-dev libevdev-dev xkb-data sway wl-clipboard foot wtype wayland-utils gir1.2-gtk-4.0 \
  xvfb xauth xclip xdotool x11-xserver-utils x11-xkb-utils unicode-data \
  at-spi2-core dbus dbus-x11 python3 python3-gi python3-xlib gir1.2-gtk-3.0 gir1.2-atspi-2.0 \
  clang libclang-rt-14-dev libfuzzer-14-dev clang-format clang-tidy \
  xterm xfce4-terminal mousepad gnome-text-editor \
  >/dev/null
