#include "tests/unit/clipboard_model_steps.h"

#include <cstdio>

#include "paste/pasteboard_snapshot.h"
#include "unicode/utf8.h"

namespace tavu::test::model {
namespace {

// splitmix64: the same stream for a seed on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
  template <typename T, std::size_t N>
  T pick(const T (&options)[N]) {
    return options[below(N)];
  }

 private:
  std::uint64_t state_;
};

platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// Items of one to three types each, a plain-text one labelled so a printed
// failure shows whose copy is where. Some data is empty; now and then an item
// carries a marker type of its own (a password manager's copy) or the copy
// empties the clipboard.
Board randomUserBoard(Random& random, const std::string& label) {
  Board board;
  if (random.chance(5)) return board;
  const char* const types[] = {"public.png", "public.rtf", "com.example.note", "public.html"};
  const std::size_t items = 1 + random.below(random.chance(70) ? 1 : 3);
  for (std::size_t i = 0; i < items; ++i) {
    Item item;
    if (i == 0 || random.chance(50)) {
      item.emplace_back(platform::kPlainTextType, bytesOf(label + (i == 0 ? "" : "." + std::to_string(i))));
    }
    for (const char* type : types) {
      if (!random.chance(25)) continue;
      platform::Bytes data(random.below(4) == 0 ? 0 : 1 + random.below(6));
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random.below(256));
      item.emplace_back(type, std::move(data));
    }
    if (random.chance(5)) item.emplace_back(transientType, bytesOf("x"));
    if (item.empty()) item.emplace_back("public.png", platform::Bytes{0x89});
    board.push_back(std::move(item));
  }
  return board;
}

PasteStep randomPaste(Random& random, const std::string& label) {
  PasteStep paste;
  paste.text = random.chance(10) ? -1 : static_cast<int>(random.below(kDictatedTextCount));
  const std::optional<bool> preserves[] = {std::nullopt, std::nullopt, std::nullopt, true, false, false};
  paste.preserve = random.pick(preserves);
  const std::optional<std::int64_t> delays[] = {std::nullopt, std::nullopt, 0,    -5,   100,
                                                250,          600,          1200, 5000, 9000};
  paste.restoreDelayMs = random.pick(delays);
  const PasteStep::Target targets[] = {PasteStep::Target::kNone, PasteStep::Target::kNone,
                                       PasteStep::Target::kInactive, PasteStep::Target::kActive};
  paste.target = random.pick(targets);
  paste.secureInput = random.chance(4);
  paste.secureField = random.chance(5);
  paste.trusted = !random.chance(5);
  paste.axOffSwitch = random.chance(3);
  paste.eventSourceFails = random.chance(5);
  paste.eventFailSwitch = random.chance(4);
  if (random.chance(30)) {
    const std::uint64_t flags[] = {kShift, kControl, kOption, kCommand, kShift | kCommand};
    const std::int64_t durations[] = {30, 700, 1400, 1600, 2500};
    paste.heldFlags = random.pick(flags);
    paste.heldMs = random.pick(durations);
  }
  if (random.chance(8)) paste.userCopyWhileWaiting = randomUserBoard(random, label);
  return paste;
}

ReadStep randomRead(Random& random, const std::string& label) {
  ReadStep read;
  const std::optional<bool> allows[] = {std::nullopt, false, true, true, true, true, true};
  read.allowFallback = random.pick(allows);
  using Focus = ReadStep::Focus;
  const Focus focuses[] = {Focus::kNone,        Focus::kNone,           Focus::kNone,
                           Focus::kNoSelection, Focus::kNoSelection,    Focus::kSelection,
                           Focus::kSelection,   Focus::kBlankSelection, Focus::kSecureField};
  read.focus = random.pick(focuses);
  read.secureInput = random.chance(4);
  read.trusted = !random.chance(4);
  read.axOffSwitch = random.chance(3);
  read.eventSourceFails = random.chance(6);
  if (random.chance(80)) {
    // Key down at 0; the helper looks at 24, 36, ... 132 ms. The half
    // millisecond keeps a copy from falling on the same instant as a restore.
    const std::uint64_t afterMs[] = {0, 5, 20, 40, 100, 119, 125, 140, 300, 900};
    ReadStep::AppCopy copy{random.pick(afterMs) * 1000 + 500, {}};
    const Item image{{"public.png", bytesOf("\x89PNG")}};
    const Item text{{std::string(platform::kPlainTextType), bytesOf("  " + label + " words ")}};
    switch (random.below(10)) {
      case 0:
        copy.contents = {{{std::string(platform::kPlainTextType), bytesOf(" \n\t ")}}};
        break;
      case 1:
      case 2:
        copy.contents = {image};
        break;
      case 3:
      case 4:
        copy.contents = {image, text};
        break;
      default:
        copy.contents = {text};
    }
    read.app = std::move(copy);
  }
  return read;
}

// Text in quotes when it is well-formed UTF-8 without control characters,
// else the bytes in hex.
std::string printable(const platform::Bytes& data) {
  const std::string text(data.begin(), data.end());
  bool readable = unicode::isValidUtf8(text);
  for (auto byte : data) readable = readable && byte >= 0x20 && byte != 0x7F;
  if (readable) return "\"" + text + "\"";
  std::string hex = "<";
  char buffer[4];
  for (auto byte : data) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    hex += (hex.size() > 1 ? " " : "") + std::string(buffer);
  }
  return hex + ">";
}

std::string typeName(const std::string& type) {
  if (type == platform::kPlainTextType) return "text";
  if (type == transientType) return "T";
  if (type == autoGeneratedType) return "A";
  if (type == dictatedTextType) return "D";
  return type;
}

std::string optionalText(const auto& value) {
  if (!value) return "absent";
  if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>) return *value ? "true" : "false";
  return std::to_string(*value);
}

std::string flagsText(std::uint64_t flags) {
  std::string out;
  if (flags & kShift) out += "Shift+";
  if (flags & kControl) out += "Control+";
  if (flags & kOption) out += "Option+";
  if (flags & kCommand) out += "Command+";
  if (!out.empty()) out.pop_back();
  return out;
}

std::string describePaste(const PasteStep& paste) {
  const char* const targets[] = {"none", "inactive app", "active app"};
  std::string out = "paste text=";
  out += paste.text < 0 ? "absent" : printable(bytesOf(kDictatedTexts[paste.text].sent));
  out +=
      " preserve=" + optionalText(paste.preserve) + " restoreDelayMs=" + optionalText(paste.restoreDelayMs);
  out += " target=" + std::string(targets[static_cast<int>(paste.target)]);
  if (paste.secureInput) out += " [secure input on]";
  if (paste.secureField) out += " [password field focused]";
  if (!paste.trusted) out += " [not trusted]";
  if (paste.axOffSwitch) out += " [AX off switch]";
  if (paste.eventSourceFails) out += " [no event source]";
  if (paste.eventFailSwitch) out += " [CGEVENT_FAIL switch]";
  if (paste.heldMs > 0) {
    out += " [" + flagsText(paste.heldFlags) + " held " + std::to_string(paste.heldMs) + " ms]";
  }
  if (paste.userCopyWhileWaiting) {
    out += " [user copies while it waits: " + describe(*paste.userCopyWhileWaiting) + "]";
  }
  return out;
}

std::string describeRead(const ReadStep& read) {
  const char* const focuses[] = {"no focused element", "field without selection", "blank selection",
                                 "field with a selection", "password field"};
  std::string out = "read-selected-text allowCmdCFallback=" + optionalText(read.allowFallback);
  out += " focus=" + std::string(focuses[static_cast<int>(read.focus)]);
  if (read.secureInput) out += " [secure input on]";
  if (!read.trusted) out += " [not trusted]";
  if (read.axOffSwitch) out += " [AX off switch]";
  if (read.eventSourceFails) out += " [no event source]";
  if (read.app) {
    out += " app copies " + describe(read.app->contents) + " " + std::to_string(read.app->afterUs) +
           " us after Command-C";
  } else {
    out += " app copies nothing";
  }
  return out;
}

}  // namespace

Sequence generateSequence(std::uint64_t seed) {
  Random random(seed);
  Sequence sequence;
  const std::size_t length = 1 + random.below(28);
  for (std::size_t i = 0; i < length; ++i) {
    const std::string label = "c" + std::to_string(i + 1);
    const std::uint64_t roll = (i == 0 && random.chance(85)) ? 40 : random.below(100);
    if (roll < 34) {
      sequence.steps.emplace_back(randomPaste(random, label));
    } else if (roll < 48) {
      sequence.steps.emplace_back(randomRead(random, label));
    } else if (roll < 64) {
      sequence.steps.emplace_back(UserCopyStep{randomUserBoard(random, label)});
    } else {
      const std::uint64_t durations[] = {1, 20, 100, 250, 599, 600, 601, 1000, 2000, 6000};
      sequence.steps.emplace_back(AdvanceStep{random.pick(durations)});
    }
  }
  sequence.ending = random.chance(50) ? Ending::kShutdown : Ending::kEndOfInput;
  return sequence;
}

std::string describe(const Board& board) {
  if (board.empty()) return "(empty)";
  std::string out;
  for (const Item& item : board) {
    out += out.empty() ? "[" : " | [";
    for (std::size_t i = 0; i < item.size(); ++i) {
      const auto& [type, data] = item[i];
      out += (i == 0 ? "" : " ") + typeName(type);
      // The helper's markers carry no data; show it only when they do.
      if (!((type == transientType || type == autoGeneratedType) && data.empty()))
        out += "=" + printable(data);
    }
    out += "]";
  }
  return out;
}

std::string describe(const Sequence& sequence) {
  std::string out;
  for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
    out += "  " + std::to_string(i + 1) + ". ";
    std::visit(
        [&](const auto& step) {
          using T = std::decay_t<decltype(step)>;
          if constexpr (std::is_same_v<T, PasteStep>) {
            out += describePaste(step);
          } else if constexpr (std::is_same_v<T, ReadStep>) {
            out += describeRead(step);
          } else if constexpr (std::is_same_v<T, UserCopyStep>) {
            out += "user copies " + describe(step.contents);
          } else {
            out += "advance " + std::to_string(step.ms) + " ms";
          }
        },
        sequence.steps[i]);
    out += "\n";
  }
  out += sequence.ending == Ending::kShutdown
             ? "  then: shutdown (and one more paste line that must not be served)\n"
             : "  then: end of input\n";
  return out;
}

}  // namespace tavu::test::model
