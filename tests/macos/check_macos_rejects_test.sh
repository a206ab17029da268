#!/usr/bin/env bash
# The macOS compile check must fail when the backend is wrong in ways a real
# SDK would reject. Each case copies the backend into a temporary folder,
# keeps the one Objective-C++ file it breaks (every .mm is its own translation
# unit; the headers all stay), breaks it, and expects scripts/check-macos.sh to
# fail with the given diagnostic. The unbroken copies must pass first, so a
# failure is the break's doing and not the copy's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-macos.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | file | sed expression | diagnostic the check must print
cases=(
  "misspelled selector|mac_pasteboard.mm|s/\[board_ clearContents\]/[board_ clearContent]/|no visible @interface for 'NSPasteboard' declares the selector 'clearContent'"
  "event source where an event goes|mac_keyboard.mm|s/CGEventPost(kCGHIDEventTap, macEvent->get())/CGEventPost(kCGHIDEventTap, macSource_placeholder)/;s/macSource_placeholder/CGEventSourceCreate(kCGEventSourceStateCombinedSessionState)/|no matching function for call to 'CGEventPost'"
  "placement where a location goes|mac_event_tap.mm|s/CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap,/CGEventTapCreate(kCGHeadInsertEventTap, kCGHeadInsertEventTap,/|no matching function for call to 'CGEventTapCreate'"
  "Objective-C object cast to CF without a bridge|mac_accessibility.mm|s/(__bridge CFStringRef)name/(CFStringRef)name/|requires a bridged cast"
  "copied preference never released|mac_preferences.mm|s/CFOwned<CFPropertyListRef> value(/CFPropertyListRef value = (/;s/value\.get()/value/g|Potential leak of an object"
  "main run loop released though not owned|mac_event_tap.mm|s/^\(\s*\)CFRunLoopAddSource(CFRunLoopGetMain(), source_.get(), kCFRunLoopCommonModes);/&\n\1CFRelease(CFRunLoopGetMain());/|not owned"
)

copyBackend() {  # copyBackend DEST KEEP... : the backend with only the named .mm files
  local dest="$1"
  shift
  mkdir -p "$dest/platform"
  cp -r "$root/platform/macos" "$dest/platform/macos"
  find "$dest/platform/macos" -name '*.mm' | while read -r file; do
    local keep=0
    for name in "$@"; do [ "$(basename "$file")" = "$name" ] && keep=1; done
    [ "$keep" -eq 1 ] || rm "$file"
  done
}

files=()
for entry in "${cases[@]}"; do
  IFS='|' read -r _ file _ _ <<<"$entry"
  files+=("$file")
done
copyBackend "$work/baseline" "${files[@]}"
if ! "$check" "$work/baseline/platform/macos" >"$work/baseline.log" 2>&1; then
  cat "$work/baseline.log"
  echo "FAIL: the unbroken copy does not pass the check" >&2
  exit 1
fi

failures=0
index=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name file expression diagnostic <<<"$entry"
  index=$((index + 1))
  dest="$work/case$index"
  copyBackend "$dest" "$file"
  target="$dest/platform/macos/$file"
  sed -i "$expression" "$target"
  if cmp -s "$target" "$root/platform/macos/$file"; then
    echo "FAIL: $name: the break no longer applies to $file; update the case" >&2
    failures=$((failures + 1))
    continue
  fi
  if "$check" "$dest/platform/macos" >"$dest.log" 2>&1; then
    echo "FAIL: $name: the check passed a broken $file" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$diagnostic" "$dest.log"; then
    cat "$dest.log" >&2
    echo "FAIL: $name: the check failed, but without \"$diagnostic\"" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name" >&2
  fi
done
exit "$failures"
