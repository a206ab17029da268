// Saving everything another owner holds, for a snapshot of the user's
// clipboard: its TARGETS, then the data of each target, many requests in
// flight at once (MULTIPLE) where the owner offers that, all within one
// budget of time, bytes and targets.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/x11/x11_selection_engine.h"

namespace tavu::platform::x11 {
namespace {

bool failed(const ConvertResult& result) {
  return result.status == ConvertResult::Status::kTimedOut ||
         result.status == ConvertResult::Status::kTooLarge;
}

}  // namespace

OwnerSnapshot SelectionEngine::readSnapshot(const SnapshotLimits& limits) {
  OwnerSnapshot out;
  run([&] {
    applyPendingServe();
    const xcb_atom_t selection = connection_->selection();
    if (connection_->ownerOf(selection) == XCB_NONE) return;
    out.status = OwnerSnapshot::Status::kIncomplete;
    ReadBudget budget;
    budget.maxBytes = limits.maxBytes;
    auto protocol = connection_->atoms({"TARGETS", "MULTIPLE"});
    ConvertResult reply = reader_->convert(selection, protocol[0], budget);
    if (failed(reply)) return;
    budget.received = 0;  // the list is not the user's data
    // Some owners label the list TARGETS instead of ATOM; many Java programs give none.
    bool list = reply.status == ConvertResult::Status::kData && reply.format == 32 &&
                (reply.type == XCB_ATOM_ATOM || reply.type == protocol[0]);
    if (!list) {
      out = readTextOnly(budget);
      return;
    }
    std::vector<xcb_atom_t> offered(reply.data.size() / 4);
    std::memcpy(offered.data(), reply.data.data(), offered.size() * 4);
    std::vector<std::string> names = connection_->atomNames(offered);
    std::vector<xcb_atom_t> wanted;
    std::vector<std::string> wantedNames;
    std::unordered_set<xcb_atom_t> seen;
    for (std::size_t i = 0; i < offered.size(); ++i) {
      if (!isDataTarget(names[i]) || !seen.insert(offered[i]).second) continue;
      wanted.push_back(offered[i]);
      wantedNames.push_back(names[i]);
    }
    if (wanted.size() > limits.maxTargets) return;
    bool multiple =
        wanted.size() > 1 && std::find(offered.begin(), offered.end(), protocol[1]) != offered.end();
    std::vector<ConvertResult> results = fetchTargets(wanted, multiple, budget);
    std::vector<xcb_atom_t> types;
    for (const ConvertResult& result : results) {
      if (failed(result)) return;
      types.push_back(result.type);
    }
    std::vector<std::string> typeNames = connection_->atomNames(types);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].status != ConvertResult::Status::kData || isResourceType(typeNames[i])) continue;
      out.targets.push_back(
          {TargetSpec{wantedNames[i], typeNames[i], results[i].format}, std::move(results[i].data)});
    }
    out.status = OwnerSnapshot::Status::kComplete;
  });
  return out;
}

// All of `targets` in one MULTIPLE request, or one after another where the
// owner refuses that; stops at the first target that fails.
std::vector<ConvertResult> SelectionEngine::fetchTargets(const std::vector<xcb_atom_t>& targets,
                                                         bool multiple, ReadBudget& budget) {
  const xcb_atom_t selection = connection_->selection();
  if (multiple) {
    MultipleResult all = reader_->convertMultiple(selection, targets, budget);
    if (all.status == MultipleResult::Status::kDone) return std::move(all.results);
    if (all.status == MultipleResult::Status::kTimedOut) {
      ConvertResult silent;
      silent.status = ConvertResult::Status::kTimedOut;
      return {silent};
    }
  }
  std::vector<ConvertResult> out;
  for (xcb_atom_t target : targets) {
    out.push_back(reader_->convert(selection, target, budget));
    if (failed(out.back())) break;
  }
  return out;
}

// The text of an owner that does not list its targets, as plain text.
OwnerSnapshot SelectionEngine::readTextOnly(ReadBudget& budget) {
  OwnerSnapshot out;
  out.status = OwnerSnapshot::Status::kIncomplete;
  const std::string plain(kPlainTextType);
  for (const char* name : {"UTF8_STRING", "STRING"}) {
    ConvertResult reply = reader_->convert(connection_->selection(), connection_->atom(name), budget);
    if (failed(reply)) return out;
    if (reply.status != ConvertResult::Status::kData) continue;
    Bytes text = std::string_view(name) == "STRING" ? stringTargetToUtf8(std::move(reply.data))
                                                    : std::move(reply.data);
    out.targets.push_back({TargetSpec{plain, plain, 8}, std::move(text)});
    break;
  }
  out.status = OwnerSnapshot::Status::kComplete;
  return out;
}

}  // namespace tavu::platform::x11
