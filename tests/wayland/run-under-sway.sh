#!/bin/sh
# Runs a program on a private headless sway: its own runtime directory, its
# own compositor (with no input devices and software rendering) and its own
# D-Bus session bus. sway refuses to run as root, so under root it runs as
# nobody; the program itself keeps its own user. Exports WAYLAND_DISPLAY,
# XDG_RUNTIME_DIR and SWAYSOCK. Exits 77 (skipped) when sway cannot start.
set -eu
command -v sway >/dev/null 2>&1 || { echo "sway not found" >&2; exit 77; }

workdir=$(mktemp -d)
sway_pid=
cleanup() {
  if [ -n "$sway_pid" ]; then kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

runtime="$workdir/runtime"
mkdir -m 700 "$runtime"
printf 'output HEADLESS-1 resolution 1280x720\n' >"$workdir/sway.conf"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$runtime"
  chmod 755 "$workdir"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
# shellcheck disable=SC2086
$as_user env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$workdir/sway.conf" >"$workdir/sway.log" 2>&1 &
sway_pid=$!

socket=
ipc=
tries=0
while [ "$tries" -lt 500 ]; do
  for s in "$runtime"/wayland-*; do
    case "$s" in *.lock) ;; *) [ -S "$s" ] && socket=$(basename "$s") ;; esac
  done
  for s in "$runtime"/sway-ipc.*.sock; do [ -S "$s" ] && ipc="$s"; done
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.02
  tries=$((tries + 1))
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "headless sway did not start:" >&2
  cat "$workdir/sway.log" >&2
  exit 77
fi

status=0
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u NO_AT_BRIDGE -u TAVU_PLATFORM \
  WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" SWAYSOCK="$ipc" GDK_BACKEND=wayland \
  GSETTINGS_BACKEND=memory dbus-run-session -- "$@" || status=$?
exit "$status"
