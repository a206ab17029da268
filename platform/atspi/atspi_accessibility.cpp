#include "platform/atspi/atspi_accessibility.h"

#include <chrono>
#include <string>
#include <utility>

#include "platform/atspi/atspi_attributes.h"
#include "platform/atspi/atspi_context.h"
#include "platform/atspi/atspi_session.h"
#include "platform/atspi/atspi_windows.h"

namespace tavu::platform::atspi {

namespace {

using Clock = std::chrono::steady_clock;

// Reaching the bus normally takes 2-10 ms; starting its launcher on demand a
// little more.
constexpr std::chrono::milliseconds kOpenBound{2000};

// The work of one request stops searching after this long; a single call
// into a stopped application may add up to two call timeouts (600 ms) once.
constexpr std::chrono::milliseconds kRequestBudget{800};

// The caller never waits longer than this, whatever the session thread does.
constexpr std::chrono::milliseconds kCallerBound{1200};

/// An element handed to the core. Its reference is dropped on the session
/// thread, which the element keeps alive. A request always runs before the
/// release of the element it reads (the session runs tasks in order), so the
/// caller may drop the element as soon as its call returns.
class AtspiElement final : public AXElement {
 public:
  AtspiElement(std::shared_ptr<AtspiSession> session, AccessibleRef accessible)
      : session_(std::move(session)), accessible_(std::move(accessible)) {}
  ~AtspiElement() override { session_->releaseLater(std::move(accessible_)); }

  const AtspiSession* session() const { return session_.get(); }
  /// nullptr for the system-wide element.
  AtspiAccessible* accessible() const { return accessible_.get(); }

 private:
  std::shared_ptr<AtspiSession> session_;
  AccessibleRef accessible_;
};

}  // namespace

struct AtspiAccessibility::Impl {
  std::shared_ptr<AtspiSession> session;

  AXCopyResult toCopyResult(AttributeOutcome outcome) {
    AXCopyResult result{outcome.error, {}};
    std::visit(
        [&](auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, AccessibleRef>) {
            result.value = AXElementRef(std::make_unique<AtspiElement>(session, std::move(value)));
          } else {
            result.value = std::move(value);
          }
        },
        outcome.value);
    return result;
  }
};

AtspiAccessibility::AtspiAccessibility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AtspiAccessibility::~AtspiAccessibility() = default;

std::unique_ptr<AtspiAccessibility> AtspiAccessibility::open() {
  auto session = AtspiSession::acquire(kOpenBound);
  if (!session) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->session = std::move(session);
  return std::unique_ptr<AtspiAccessibility>(new AtspiAccessibility(std::move(impl)));
}

AXElementRef AtspiAccessibility::createSystemWideElement() {
  return std::make_unique<AtspiElement>(impl_->session, AccessibleRef());
}

AXCopyResult AtspiAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
  const auto* target = dynamic_cast<const AtspiElement*>(&element);
  if (target == nullptr || target->session() != impl_->session.get()) {
    return {AXError::kIllegalArgument, {}};
  }
  Clock::time_point now = Clock::now();
  Clock::time_point budget = now + kRequestBudget;
  auto outcome = impl_->session->callWithin<AttributeOutcome>(
      [accessible = target->accessible(), name = std::string(attribute), budget](AtspiContext& context) {
        return readAttribute(context, accessible, name, budget);
      },
      now + kCallerBound);
  if (!outcome) return {AXError::kCannotComplete, {}};
  return impl_->toCopyResult(std::move(*outcome));
}

AXTextExcerpt AtspiAccessibility::copyTextAroundSelection(const AXElement& element, std::int64_t radius) {
  const auto* target = dynamic_cast<const AtspiElement*>(&element);
  if (target == nullptr || target->session() != impl_->session.get()) {
    return {AXError::kIllegalArgument, {}, {}};
  }
  auto excerpt = impl_->session->callWithin<AXTextExcerpt>(
      [accessible = target->accessible(), radius](AtspiContext& context) {
        return readTextAround(context, accessible, radius);
      },
      Clock::now() + kCallerBound);
  if (!excerpt) return {AXError::kCannotComplete, {}, {}};
  return std::move(*excerpt);
}

std::vector<AtspiAccessibility::Window> AtspiAccessibility::windows() {
  Clock::time_point now = Clock::now();
  Clock::time_point budget = now + kRequestBudget;
  auto listed = impl_->session->callWithin<std::vector<Window>>(
      [budget](AtspiContext& context) {
        std::vector<Window> out;
        for (AppWindow& window : listWindows(context, budget)) {
          out.push_back({window.pid, std::move(window.title), window.active});
        }
        return out;
      },
      now + kCallerBound);
  return listed.value_or(std::vector<Window>{});
}

AtspiAccessibility::Diagnostics AtspiAccessibility::diagnostics() {
  auto read = impl_->session->callWithin<Diagnostics>(
      [](AtspiContext& context) {
        const auto& focus = context.focus().counters();
        return Diagnostics{focus.events,      focus.fromListener,       focus.fromSearch,
                           focus.windowScans, context.health().marks(), AccessibleRef::liveCount()};
      },
      Clock::now() + kCallerBound);
  return read.value_or(Diagnostics{});
}

}  // namespace tavu::platform::atspi
