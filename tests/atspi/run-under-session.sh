#!/bin/sh
# Runs a program on a private desktop: its own Xvfb (on a free display, found
# with -displayfd), its own D-Bus session bus (which starts the accessibility
# bus on demand), its own runtime directory and in-memory GSettings. Exits 77
# (skipped) when Xvfb or dbus-run-session is missing.
set -eu
command -v Xvfb >/dev/null 2>&1 || exit 77
command -v dbus-run-session >/dev/null 2>&1 || exit 77

workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

mkfifo "$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
read -r display_number <"$workdir/display" || true
if [ -z "${display_number:-}" ]; then
  cat "$workdir/xvfb.log" >&2
  exit 1
fi

export GSETTINGS_BACKEND=memory
# The accessibility bus launcher puts its socket in the runtime directory
# (else ~/.cache) under a name that, without a display, is the same for every
# session: concurrent sessions of one user would take over or delete each
# other's bus. A private directory keeps them apart.
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
# The bus daemons it starts stay off the X server (which goes first at the
# end); the accessibility bus is found through the session bus.
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY dbus-run-session -- env DISPLAY=":$display_number" "$@" || status=$?
exit "$status"
