#!/usr/bin/env bash
# Installs what is needed, builds, and drives the helper the way a parent
# application does against a small GTK window, printing the exchanged lines.
#
#   scripts/demo.sh            on a private virtual display (Xvfb) with its own
#                              D-Bus session and accessibility buses
#   scripts/demo.sh --desktop  on the desktop in $DISPLAY (your clipboard is
#                              left alone and checked to come back)
#   scripts/demo.sh --wayland  on a private headless sway (wl-copy, wl-paste
#                              and a GTK 3 window as the user's programs)
#
# TAVU_SKIP_INSTALL=1 skips the package installation.
set -euo pipefail
cd "$(dirname "$0")/.."

desktop=0
wayland=0
case "${1:-}" in
  "") ;;
  --desktop) desktop=1 ;;
  --wayland) wayland=1 ;;
  *) echo "usage: scripts/demo.sh [--desktop | --wayland]" >&2; exit 2 ;;
esac
if [ "$desktop" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "--desktop needs DISPLAY (an X11 or XWayland session)" >&2
  exit 2
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/tavu-demo.XXXXXX")
xvfb_pid=
dbus_pid=
interrupted=0
# Stops what this script started: the session bus with the services it
# started (the accessibility bus and registry, all in the bus's own process
# group), then the display.
cleanup() {
  local status=$?
  if [ -n "$dbus_pid" ]; then
    kill -TERM -- "-$dbus_pid" 2>/dev/null || true
    wait "$dbus_pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$dbus_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$dbus_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ] && [ "$status" -ne 130 ] && [ "$interrupted" = 0 ] && [ -s "$workdir/window.log" ]; then
    echo "--- the GTK window's messages:" >&2
    tail -n 20 "$workdir/window.log" >&2
  fi
  rm -rf "$workdir"
  exit "$status"
}
trap cleanup EXIT
trap 'interrupted=1; exit 130' INT TERM

if [ "${TAVU_SKIP_INSTALL:-}" != 1 ]; then
  echo "Installing the Debian packages (scripts/install-deps.sh; TAVU_SKIP_INSTALL=1 skips this)..."
  scripts/install-deps.sh
fi
echo "Building build/TavuSystemHelper..."
if ! { cmake --preset default && cmake --build --preset default --target TavuSystemHelper; } \
    >"$workdir/build.log" 2>&1; then
  tail -n 40 "$workdir/build.log" >&2
  exit 1
fi

# Reads the first line a background program writes into a fifo (the display
# number from Xvfb, the bus address from dbus-daemon); empty when it fails.
first_line() {
  local line=
  read -r -t 15 line <"$1" || true
  printf '%s' "$line"
}

if [ "$wayland" = 1 ]; then
  tests/wayland/run-under-sway.sh /usr/bin/python3 tools/demo_wayland.py 2>"$workdir/session.log" \
    || { status=$?; tail -n 20 "$workdir/session.log" >&2; exit "$status"; }
elif [ "$desktop" = 0 ]; then
  mkfifo "$workdir/display" "$workdir/bus"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
    3>"$workdir/display" </dev/null >/dev/null 2>"$workdir/xvfb.log" &
  xvfb_pid=$!
  display=$(first_line "$workdir/display")
  [ -n "$display" ] || { echo "Xvfb did not start:" >&2; tail -n 5 "$workdir/xvfb.log" >&2; exit 1; }
  # The session bus starts the accessibility bus on demand; without DISPLAY
  # its services stay off the X server. The accessibility bus puts its socket
  # in the runtime directory, so a private one keeps it from taking over
  # another session's. setsid gives the bus and whatever it starts a process
  # group of their own (its id is the bus's pid).
  export XDG_RUNTIME_DIR="$workdir/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  env -u DISPLAY setsid dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$workdir/bus" </dev/null >/dev/null 2>"$workdir/dbus.log" &
  dbus_pid=$!
  bus=$(first_line "$workdir/bus")
  [ -n "$bus" ] || { echo "dbus-daemon did not start:" >&2; tail -n 5 "$workdir/dbus.log" >&2; exit 1; }
  export DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="$bus" GSETTINGS_BACKEND=memory
  unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS NO_AT_BRIDGE XAUTHORITY
  /usr/bin/python3 tools/demo.py --logdir "$workdir"
else
  /usr/bin/python3 tools/demo.py --desktop --logdir "$workdir"
fi
