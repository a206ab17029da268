#include "platform/x11/x11_selection_pasteboard.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/x11/x11_selection_engine.h"

namespace tavu::platform::x11 {
namespace {

using Written = std::vector<Representation>;

// The item we own: answered from our own data, no trip through the server.
class OwnItem : public PasteboardItem {
 public:
  explicit OwnItem(std::shared_ptr<const Written> written) : written_(std::move(written)) {}
  std::vector<std::string> types() override {
    std::vector<std::string> out;
    for (const auto& rep : *written_) out.push_back(rep.first);
    return out;
  }
  std::optional<Bytes> dataForType(std::string_view type) override {
    for (const auto& rep : *written_) {
      if (rep.first == type) return *rep.second;
    }
    return std::nullopt;
  }

 private:
  std::shared_ptr<const Written> written_;
};

// Another owner's item: types from its TARGETS, data fetched on demand.
class OwnerItem : public PasteboardItem {
 public:
  OwnerItem(std::shared_ptr<SelectionEngine> engine, std::vector<std::string> targets)
      : engine_(std::move(engine)), targets_(std::move(targets)), types_(typesForTargets(targets_)) {}
  std::vector<std::string> types() override { return types_; }
  std::optional<Bytes> dataForType(std::string_view type) override;

 private:
  std::shared_ptr<SelectionEngine> engine_;
  std::vector<std::string> targets_;
  std::vector<std::string> types_;
  // Once the owner stops answering, later types are not waited for again.
  std::atomic<bool> silent_ = false;
};

std::optional<Bytes> OwnerItem::dataForType(std::string_view type) {
  if (silent_ || std::find(types_.begin(), types_.end(), type) == types_.end()) return std::nullopt;
  for (const std::string& target : targetsForType(type, targets_)) {
    TargetReply reply = engine_->convert(target);
    if (reply.timedOut) {
      silent_ = true;
      return std::nullopt;
    }
    if (!reply.data || isResourceType(reply.data->type)) continue;
    if (target == "STRING") return stringTargetToUtf8(std::move(reply.data->data));
    return std::move(reply.data->data);
  }
  return std::nullopt;
}

// Text of an owner that does not list its targets (many Java programs).
class TextOnlyItem : public PasteboardItem {
 public:
  explicit TextOnlyItem(Bytes text) : text_(std::move(text)) {}
  std::vector<std::string> types() override { return {std::string(kPlainTextType)}; }
  std::optional<Bytes> dataForType(std::string_view type) override {
    if (type != kPlainTextType) return std::nullopt;
    return text_;
  }

 private:
  Bytes text_;
};

std::optional<Bytes> probeText(SelectionEngine& engine) {
  for (const char* target : {"UTF8_STRING", "STRING"}) {
    TargetReply reply = engine.convert(target);
    if (reply.timedOut) return std::nullopt;
    if (!reply.data) continue;
    if (std::string_view(target) == "STRING") return stringTargetToUtf8(std::move(reply.data->data));
    return std::move(reply.data->data);
  }
  return std::nullopt;
}

}  // namespace

SelectionPasteboard::SelectionPasteboard(std::shared_ptr<SelectionEngine> engine, std::string selection)
    : engine_(std::move(engine)),
      selection_(std::move(selection)),
      written_(std::make_shared<const Written>()) {}

SelectionPasteboard::~SelectionPasteboard() { engine_->stop(); }

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> SelectionPasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  if (!engine_->ownsSelection()) return readOwnerItems();
  std::vector<std::unique_ptr<PasteboardItem>> out;
  if (!written_->empty()) out.push_back(std::make_unique<OwnItem>(written_));
  return out;
}

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> SelectionPasteboard::readOwnerItems() {
  std::vector<std::unique_ptr<PasteboardItem>> out;
  OwnerTargets owner = engine_->readTargets();
  switch (owner.status) {
    case OwnerTargets::Status::kNoOwner:
      return out;
    case OwnerTargets::Status::kSilent:
      return std::nullopt;
    case OwnerTargets::Status::kNoTargets:
      if (auto text = probeText(*engine_)) out.push_back(std::make_unique<TextOnlyItem>(std::move(*text)));
      return out;
    case OwnerTargets::Status::kOk: {
      auto item = std::make_unique<OwnerItem>(engine_, std::move(owner.targets));
      if (!item->types().empty()) out.push_back(std::move(item));  // an owner with nothing to give
      return out;
    }
  }
  return out;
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
  Written merged = *written_;
  for (auto& item : items) {
    for (auto& rep : item.representations()) {
      const std::string& type = rep.first;
      auto same = [&](const Representation& held) { return held.first == type; };
      if (std::find_if(merged.begin(), merged.end(), same) != merged.end()) continue;
      merged.emplace_back(type, std::make_shared<const Bytes>(std::move(rep.second)));
    }
  }
  written_ = std::make_shared<const Written>(std::move(merged));
  serveWritten();
}

std::optional<std::string> SelectionPasteboard::stringForType(std::string_view type) {
  std::lock_guard lock(mutex_);
  std::optional<Bytes> data;
  if (engine_->ownsSelection()) {
    data = OwnItem(written_).dataForType(type);
  } else if (auto items = readOwnerItems(); items && !items->empty()) {
    data = items->front()->dataForType(type);
  }
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

void SelectionPasteboard::setStringForType(std::string_view text, std::string_view type) {
  std::lock_guard lock(mutex_);
  Written updated = *written_;
  auto bytes = std::make_shared<const Bytes>(text.begin(), text.end());
  auto same = [&](const Representation& rep) { return rep.first == type; };
  if (auto it = std::find_if(updated.begin(), updated.end(), same); it != updated.end()) {
    it->second = std::move(bytes);
  } else {
    updated.emplace_back(std::string(type), std::move(bytes));
  }
  written_ = std::make_shared<const Written>(std::move(updated));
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
