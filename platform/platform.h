// The one seam between the helper's core and the desktop it runs on.
//
// The core (entry, server, probes, paste, textread, keytap) reaches the system
// only through `Platform`. Its calls mirror the macOS services the helper was
// designed around (pasteboard items and change count, accessibility elements
// and attributes, event flags and key events, a listen-only event tap,
// workspace, preferences, main queue and timers) so the core reads like the
// behaviour it implements. Backends: headless (in-memory), x11 (+ atspi),
// wayland (+ atspi), and the test-only fake. No OS type appears here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavu::platform {

using Bytes = std::vector<std::uint8_t>;

/// The exit status of a long-running mode whose desktop session went away.
inline constexpr std::int32_t kSessionLostExitStatus = 3;

/// The platform's plain-text pasteboard type (NSPasteboardTypeString).
inline constexpr std::string_view kPlainTextType = "public.utf8-plain-text";

// ---------------------------------------------------------------------------
// Accessibility values

/// Result code of an attribute copy; kSuccess (0) means the call succeeded.
enum class AXError : std::int32_t {
  kSuccess = 0,
  kFailure = -25200,
  kIllegalArgument = -25201,
  kInvalidUIElement = -25202,
  kCannotComplete = -25204,
  kAttributeUnsupported = -25205,
  kNotImplemented = -25208,
  kAPIDisabled = -25211,
  kNoValue = -25212,
};

/// An accessibility element (AXUIElementRef). The handle owns its reference:
/// destroying it releases the element, so nothing leaks on any path.
class AXElement {
 public:
  virtual ~AXElement() = default;
};
using AXElementRef = std::unique_ptr<AXElement>;

/// An AXValue holding a range, in UTF-16 code units (kAXValueTypeCFRange).
struct AXRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
};
/// An AXValue of another value type (a point, a size, ...).
struct AXOtherValue {};
/// A number (CFNumber / CFBoolean), e.g. the value of a checkbox or slider.
struct AXNumber {
  double value = 0;
};
/// Any other kind of object (an array, a date, ...).
struct AXOther {};

/// What a successful copy yielded: nothing, a string, an element, a range
/// value, another AXValue, a number, or something else.
using AXValue =
    std::variant<std::monostate, std::string, AXElementRef, AXRange, AXOtherValue, AXNumber, AXOther>;

/// AXUIElementCopyAttributeValue's outcome: an error code and, on success, the
/// value (which may still be empty).
struct AXCopyResult {
  AXError error = AXError::kNoValue;
  AXValue value;
};

/// Part of a text element's value around the start of its selected-text
/// range, for readers that need only the text near the cursor. A document of
/// megabytes need not be copied whole to cut 1600 units out of it.
struct AXTextExcerpt {
  /// kSuccess, or why "AXValue" could not be read as a string.
  AXError error = AXError::kNoValue;
  /// Whole characters of the value, as "AXValue" gives them, from a character
  /// boundary that is the value's start or lies at least the asked radius of
  /// UTF-16 units before the selection start, to one that is the value's end
  /// or lies at least that radius after it. Empty only for an empty value.
  std::string text;
  /// The selected-text range's location in UTF-16 units from the start of
  /// `text` (a location past the value's end means its end). Nothing when the
  /// element reports no range or a negative location: `text` then reaches the
  /// value's end, where the cursor is taken to be.
  std::optional<std::int64_t> selectionStart;
};

// ---------------------------------------------------------------------------
// Pasteboards

/// One item currently on a pasteboard (NSPasteboardItem as read).
class PasteboardItem {
 public:
  virtual ~PasteboardItem() = default;
  /// The item's type identifiers, in the item's own order.
  virtual std::vector<std::string> types() = 0;
  /// The bytes for one type, or nothing when the data cannot be had.
  virtual std::optional<Bytes> dataForType(std::string_view type) = 0;
  /// Whether types() and dataForType() give everything the item's owner
  /// holds. False when the owner stopped answering, offered more than the
  /// backend keeps, or ran out of the time allowed: a copy would lose data.
  virtual bool isComplete() = 0;
};

/// Bytes that never change once made, shared by everyone who holds them: a
/// pasted text goes from the request to what the desktop serves, and a saved
/// clipboard back onto it, without being copied. Takes over a byte vector or
/// a string as it is.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(Bytes bytes);
  explicit SharedBytes(std::string text);
  /// A copy of `text`, for small data.
  static SharedBytes copyOf(std::string_view text);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// The bytes as characters.
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }
  /// A copy of the bytes, for a caller that keeps its own.
  Bytes copy() const { return Bytes(data_, data_ + size_); }
  /// Whether both are the same buffer, not merely equal bytes.
  bool sharesBufferWith(const SharedBytes& other) const {
    return data_ == other.data_ && size_ == other.size_;
  }

 private:
  std::shared_ptr<const void> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

/// A new item to write (NSPasteboardItem being built): representations in the
/// order they were set. Setting a type again replaces its data in place.
class NewPasteboardItem {
 public:
  void setDataForType(Bytes data, std::string_view type);
  /// The data is shared, not copied.
  void setSharedDataForType(SharedBytes data, std::string_view type);
  void setStringForType(std::string_view text, std::string_view type);
  const std::vector<std::pair<std::string, SharedBytes>>& representations() const { return reps_; }
  std::vector<std::pair<std::string, SharedBytes>>& representations() { return reps_; }

 private:
  std::vector<std::pair<std::string, SharedBytes>> reps_;
};

/// A pasteboard (NSPasteboard). Safe to call from any thread: the delayed
/// clipboard restore runs on a background queue.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  /// pasteboardItems: the current items in order, or nothing.
  virtual std::optional<std::vector<std::unique_ptr<PasteboardItem>>> pasteboardItems() = 0;
  /// changeCount: grows with every change of ownership or contents; a reading
  /// reflects every change this process made before it.
  virtual std::int64_t changeCount() = 0;
  /// clearContents: empties the pasteboard and makes this process its owner.
  virtual void clearContents() = 0;
  /// writeObjects: adds the items in order (after clearContents).
  virtual void writeObjects(std::vector<NewPasteboardItem> items) = 0;
  /// clearContents and writeObjects (none for no items) as one change that
  /// happens only while changeCount() is still `expectedChangeCount`: a
  /// change by anyone else, up to the moment the write takes effect, wins.
  /// The items are prepared before the count is checked. True when written.
  virtual bool replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                          std::vector<NewPasteboardItem> items) = 0;
  /// stringForType: the text for a type, or nothing.
  virtual std::optional<std::string> stringForType(std::string_view type) = 0;
  /// setString:forType: on the pasteboard itself (after clearContents).
  virtual void setStringForType(std::string_view text, std::string_view type) = 0;
  /// releaseGlobally: gives up a private pasteboard for good.
  virtual void releaseGlobally() = 0;
};

// ---------------------------------------------------------------------------
// Keyboard and event tap

/// CGEventFlags bits the helper uses.
inline constexpr std::uint64_t kFlagShift = 0x20000;
inline constexpr std::uint64_t kFlagControl = 0x40000;
inline constexpr std::uint64_t kFlagOption = 0x80000;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
inline constexpr std::uint64_t kFlagSecondaryFn = 0x800000;

/// An event source (CGEventSourceRef); released when destroyed.
class EventSource {
 public:
  virtual ~EventSource() = default;
};

/// A keyboard event made by the platform (CGEventRef); released when destroyed.
class KeyEvent {
 public:
  virtual ~KeyEvent() = default;
  /// CGEventSetFlags: the flags the event is delivered with, exactly.
  virtual void setFlags(std::uint64_t flags) = 0;
};

/// CGEventType values the tap reports.
enum class EventType : std::uint32_t {
  kLeftMouseDown = 1,
  kRightMouseDown = 3,
  kKeyDown = 10,
  kKeyUp = 11,
  kFlagsChanged = 12,
  kOtherMouseDown = 25,
  kTapDisabledByTimeout = 0xFFFFFFFE,
  kTapDisabledByUserInput = 0xFFFFFFFF,
  /// Not a macOS type: the backend dropped events because the main loop fell
  /// behind (the parent stopped reading); TapEvent::droppedCount says how many.
  kEventsDropped = 0xFFFFFFFD,
};

/// What a tap callback may read of an event: the keyboard keycode field (9),
/// as a macOS virtual key code, and the event's flags.
struct TapEvent {
  std::int64_t keycode = 0;
  std::uint64_t flags = 0;
  /// kEventsDropped only: the number of events dropped since the last report.
  std::int64_t droppedCount = 0;
};

/// A tap callback; always called on the main thread.
using TapCallback = void (*)(EventType type, const TapEvent& event, void* userInfo);

/// A listen-only event tap (the CFMachPort and its run-loop source). Lives until
/// destroyed; the backend delivers its events to the main queue.
class EventTap {
 public:
  virtual ~EventTap() = default;
};

// ---------------------------------------------------------------------------
// Workspace and preferences

/// A running application (NSRunningApplication), as a value.
struct RunningApplication {
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  std::int32_t processIdentifier = 0;
  bool isActive = false;
};

/// A preference value (CFPreferencesCopyAppValue): absent, a number, a string
/// or something else.
struct PreferenceNumber {
  std::int64_t integerValue = 0;
};
struct PreferenceOther {};
using PreferenceValue = std::variant<std::monostate, PreferenceNumber, std::string, PreferenceOther>;

/// How the window with keyboard focus takes a paste and gives a copy.
enum class FocusedWindowKind {
  /// The platform's own shortcuts: Command-V and Command-C (Control on X11).
  kStandard,
  /// A terminal emulator: the shortcuts with Shift added, since the plain ones
  /// go to the program running in it (Control-C interrupts it).
  kTerminal,
  /// A terminal that pastes only the selection buffer, with Shift+Insert, and
  /// has no copy shortcut: selecting text copies it (xterm, urxvt).
  kSelectionTerminal,
};

// ---------------------------------------------------------------------------

/// The platform. Created once in main and passed by reference; no globals.
class Platform {
 public:
  virtual ~Platform() = default;

  // Environment and process (NSProcessInfo). Read afresh on every call.
  /// The value of one environment variable, or nothing when it is not set.
  virtual std::optional<std::string> environmentValue(std::string_view name) = 0;
  /// Whether the process environment holds no variables at all.
  virtual bool environmentIsEmpty() = 0;
  /// This process's identifier.
  virtual std::int32_t processIdentifier() = 0;

  // Clock.
  /// The monotonic uptime clock in nanoseconds.
  virtual std::uint64_t monotonicNanoseconds() = 0;
  /// usleep: pause the calling thread. The fake advances its clock instead.
  virtual void sleepMicroseconds(std::uint64_t microseconds) = 0;

  // Dispatch: the main queue and a background queue with deadlines.
  /// Run the main queue on this (the main) thread until stopMainLoop().
  virtual void runMainLoop() = 0;
  /// Make runMainLoop() return once the task now running (if any) finishes.
  /// Callable from any thread.
  virtual void stopMainLoop() = 0;
  /// Run work on the main thread and wait for it to finish. From any thread
  /// but the main one.
  virtual void dispatchSyncMain(std::function<void()> work) = 0;
  /// Run work on the main thread after the work handed over before it,
  /// without waiting. From any thread. Work that has not started when the
  /// loop stops never runs; it is destroyed unrun (at the latest when the
  /// process ends).
  virtual void dispatchAsyncMain(std::function<void()> work) = 0;
  /// Run work on a background queue, now.
  virtual void dispatchBackground(std::function<void()> work) = 0;
  /// Run work on a background queue at a deadline on the monotonic clock.
  virtual void dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work) = 0;
  /// Block until every task given to dispatchAfter so far (and any they
  /// schedule) has run at its own deadline.
  virtual void waitForScheduledWork() = 0;

  // Accessibility (AXIsProcessTrusted, IsSecureEventInputEnabled, AXUIElement).
  virtual bool isProcessTrusted() = 0;
  virtual bool isSecureEventInputEnabled() = 0;
  /// AXUIElementCreateSystemWide.
  virtual AXElementRef createSystemWideElement() = 0;
  /// AXUIElementCopyAttributeValue.
  virtual AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) = 0;
  /// The text around the start of the element's selected-text range, at
  /// least `radius` UTF-16 units on each side where the value has them. A
  /// backend that can read a range of the text overrides this; by default it
  /// is the whole "AXValue" with the location of "AXSelectedTextRange".
  virtual AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius);

  // Workspace (NSWorkspace, NSRunningApplication).
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
  /// activateWithOptions: 0; the result is not reported.
  virtual void activateApplication(std::int32_t pid) = 0;

  // Pasteboards.
  /// The general pasteboard (the user's clipboard); owned by the platform.
  virtual Pasteboard& generalPasteboard() = 0;
  /// pasteboardWithUniqueName: a private pasteboard no one else uses.
  virtual std::unique_ptr<Pasteboard> pasteboardWithUniqueName() = 0;

  // Keyboard (CGEventSource, CGEvent).
  /// CGEventSourceFlagsState(combined session state): modifier flags held now.
  virtual std::uint64_t currentModifierFlags() = 0;
  /// Whether a modifier is held that currentModifierFlags() does not show as
  /// Shift, Control or Option and that a posted shortcut would still carry, so
  /// that it reached the application as another shortcut (on X11: Super,
  /// Hyper, AltGr). False on macOS, where the only such key, Command, is the
  /// shortcut's own modifier.
  virtual bool strayModifierHeld() = 0;
  /// CGEventSourceCreate(combined session state); nothing when it fails.
  virtual std::unique_ptr<EventSource> createEventSource() = 0;
  /// CGEventCreateKeyboardEvent for a macOS virtual key code; nothing on failure.
  virtual std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey,
                                                        bool keyDown) = 0;
  /// CGEventPost at the HID event tap.
  virtual void postEvent(KeyEvent& event) = 0;

  // Event tap (CGEventTapCreate, CGEventTapEnable, CGPreflightListenEventAccess).
  /// A listen-only tap for the events in `mask` (bit n = event type n); nothing
  /// when it cannot be made. Events go to `callback` on the main thread.
  virtual std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback,
                                                   void* userInfo) = 0;
  virtual void enableEventTap(EventTap& tap, bool enable) = 0;
  virtual bool preflightListenEventAccess() = 0;

  // Preferences (CFPreferencesCopyAppValue).
  virtual PreferenceValue copyAppPreference(std::string_view key, std::string_view applicationId) = 0;

  // Focused window and selection buffer. Not every platform has them, so
  // these have defaults: an ordinary window, and no selection buffer.
  /// What kind of window has keyboard focus; kStandard when unknown.
  virtual FocusedWindowKind focusedWindowKind() { return FocusedWindowKind::kStandard; }
  /// The selection buffer (X11 PRIMARY), which middle click and Shift+Insert
  /// paste; owned by the platform. nullptr where there is none.
  virtual Pasteboard* selectionPasteboard() { return nullptr; }
  /// Whether the selection buffer's owner is the window with keyboard focus.
  virtual bool focusedWindowOwnsSelection() { return false; }

  /// Whether the desktop session went away for good (the X server died). The
  /// backend has then said so on standard error and stopped the main loop;
  /// the long-running modes end with kSessionLostExitStatus.
  virtual bool sessionLost() = 0;

  /// Called once before the process ends, so the backend can keep what must
  /// outlive the process (the clipboard, handed to a clipboard manager).
  virtual void prepareToExit() = 0;
};

/// The backend for this process: forced by TAVU_PLATFORM ("headless", "x11",
/// "wayland"), else wayland when WAYLAND_DISPLAY is set and the compositor
/// offers what it needs, else x11 when a display can be opened, else headless.
/// Null, after a line on standard error, when the forced backend cannot start.
std::unique_ptr<Platform> selectPlatform();

}  // namespace tavu::platform
