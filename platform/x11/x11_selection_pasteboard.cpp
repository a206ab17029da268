#include "platform/x11/x11_selection_pasteboard.h"

#include <unistd.h>

#include <atomic>

#include "platform/common/clipboard_limits.h"
#include "platform/x11/x11_selection_engine.h"

namespace tavu::platform::x11 {
namespace {

using common::Written;

// Real owners offer tens of targets; more than this is not a clipboard we keep.
constexpr std::size_t kMaxSnapshotTargets = 4096;

// Another owner's item, read in full when it was made. Each type's bytes are
// handed over once, without a copy: a snapshot asks for each type once.
class SavedItem : public PasteboardItem {
 public:
  explicit SavedItem(std::vector<SavedTarget> targets) : targets_(std::move(targets)) {}
  std::vector<std::string> types() override {
    std::vector<std::string> out;
    for (const auto& target : targets_) out.push_back(savedTypeName(target.spec));
    return out;
  }
  std::optional<Bytes> dataForType(std::string_view type) override {
    for (auto& target : targets_) {
      if (savedTypeName(target.spec) == type) return std::move(target.data);
    }
    return std::nullopt;
  }
  bool isComplete() override { return true; }

 private:
  std::vector<SavedTarget> targets_;
};

// An owner whose data could not all be read: a copy would lose some of it.
class UnreadItem : public PasteboardItem {
 public:
  std::vector<std::string> types() override { return {}; }
  std::optional<Bytes> dataForType(std::string_view) override { return std::nullopt; }
  bool isComplete() override { return false; }
};

// The first target of `candidates` that the owner answers, or nothing once it
// stops answering.
std::optional<TargetData> firstAnswer(SelectionEngine& engine, const std::vector<std::string>& candidates) {
  for (const std::string& target : candidates) {
    TargetReply reply = engine.convert(target);
    if (reply.timedOut) return std::nullopt;
    if (!reply.data || isResourceType(reply.data->type)) continue;
    return std::move(reply.data);
  }
  return std::nullopt;
}

SnapshotLimits snapshotLimits() {
  SnapshotLimits limits;
  limits.maxBytes = common::maxSnapshotBytes();
  limits.maxTargets = kMaxSnapshotTargets;
  return limits;
}

}  // namespace

SelectionPasteboard::SelectionPasteboard(std::shared_ptr<SelectionEngine> engine, std::string selection)
    : engine_(std::move(engine)),
      selection_(std::move(selection)),
      written_(std::make_shared<const Written>()) {}

SelectionPasteboard::~SelectionPasteboard() { engine_->stop(); }

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> SelectionPasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  std::vector<std::unique_ptr<PasteboardItem>> out;
  if (engine_->ownsSelection()) {
    if (!written_->empty()) out.push_back(std::make_unique<common::WrittenItem>(written_));
    return out;
  }
  OwnerSnapshot owner = engine_->readSnapshot(snapshotLimits());
  if (owner.status == OwnerSnapshot::Status::kIncomplete) {
    out.push_back(std::make_unique<UnreadItem>());
  } else if (!owner.targets.empty()) {
    out.push_back(std::make_unique<SavedItem>(std::move(owner.targets)));
  }
  return out;
}

// One type of another owner's data: plain text from the best text target it
// offers (STRING read as ISO 8859-1 unless it is UTF-8), else the target the
// type names. Only a target the owner lists is asked for: some owners (xclip)
// answer any target with all of their data, and a check for a small mark
// would read a whole large clipboard.
std::optional<Bytes> SelectionPasteboard::readOwnerData(std::string_view type) {
  const bool text = type == kPlainTextType;
  const std::string target = text ? std::string(kPlainTextType) : parseSavedTypeName(type).target;
  OwnerTargets owner = engine_->readTargets();
  std::vector<std::string> candidates;
  if (owner.status == OwnerTargets::Status::kOk) {
    candidates = targetsForType(target, owner.targets);
  } else if (owner.status == OwnerTargets::Status::kNoTargets) {
    // An owner that lists nothing (many Java programs) is asked all the same.
    candidates = text ? std::vector<std::string>{"UTF8_STRING", "STRING"} : std::vector<std::string>{target};
  }
  std::optional<TargetData> data = firstAnswer(*engine_, candidates);
  if (!data) return std::nullopt;
  if (text && data->type == "STRING") return stringTargetToUtf8(std::move(data->data));
  return std::move(data->data);
}

std::int64_t SelectionPasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  return engine_->changeCount();
}

void SelectionPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>();
  engine_->serve({}, /*deferred=*/true);
}

void SelectionPasteboard::writeObjects(std::vector<NewPasteboardItem> items) {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>(common::mergeWritten(*written_, std::move(items)));
  serveWritten();
}

bool SelectionPasteboard::replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                                     std::vector<NewPasteboardItem> items) {
  // Everything is made ready before the check, so that the check and taking
  // ownership follow each other at once.
  auto written = std::make_shared<const Written>(common::mergeWritten({}, std::move(items)));
  std::vector<ServedTarget> served = servedTargetsFor(*written);
  std::lock_guard lock(mutex_);
  if (!engine_->serveIfUnchanged(std::move(served), expectedChangeCount)) return false;
  written_ = std::move(written);
  return true;
}

std::optional<std::string> SelectionPasteboard::stringForType(std::string_view type) {
  std::lock_guard lock(mutex_);
  if (engine_->ownsSelection()) {
    for (const auto& [name, data] : *written_) {
      if (name == type) return std::string(data.view());
    }
    return std::nullopt;
  }
  std::optional<Bytes> data = readOwnerData(type);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

void SelectionPasteboard::setStringForType(std::string_view text, std::string_view type) {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>(common::withString(*written_, text, type));
  serveWritten();
}

void SelectionPasteboard::releaseGlobally() {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>();
  engine_->release();
}

bool SelectionPasteboard::handOverToClipboardManager() {
  std::lock_guard lock(mutex_);
  return engine_->handOverToClipboardManager();
}

void SelectionPasteboard::serveWritten() { engine_->serve(servedTargetsFor(*written_), /*deferred=*/false); }

std::unique_ptr<SelectionPasteboard> openSelectionPasteboard(const std::string& displayName,
                                                             const std::string& selection) {
  auto engine = SelectionEngine::start(displayName, selection);
  if (!engine) return nullptr;
  return std::unique_ptr<SelectionPasteboard>(new SelectionPasteboard(std::move(engine), selection));
}

std::unique_ptr<SelectionPasteboard> openClipboardPasteboard(const std::string& displayName) {
  return openSelectionPasteboard(displayName, "CLIPBOARD");
}

std::unique_ptr<SelectionPasteboard> openPrivatePasteboard(const std::string& displayName) {
  static std::atomic<unsigned> next = 0;
  std::string name = "TAVU_PRIVATE_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
  return openSelectionPasteboard(displayName, name);
}

}  // namespace tavu::platform::x11
