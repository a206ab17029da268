#include "platform/atspi/atspi_queries.h"

namespace tavu::platform::atspi {

Fetched<StateSetPtr> fetchStates(AppHealth& health, AtspiAccessible* accessible) {
  auto fetched = fetch<StateSetPtr>(health, accessible, [&](GError**) -> std::optional<StateSetPtr> {
    StateSetPtr states(atspi_accessible_get_state_set(accessible));
    if (!states) return std::nullopt;
    return states;
  });
  if (fetched.ok() && hasState(fetched.value, ATSPI_STATE_DEFUNCT)) return {AXError::kInvalidUIElement, {}};
  return fetched;
}

bool hasState(const StateSetPtr& states, AtspiStateType state) {
  return states && atspi_state_set_contains(states.get(), state);
}

Fetched<AtspiRole> fetchRole(AppHealth& health, AtspiAccessible* accessible) {
  return fetch<AtspiRole>(health, accessible, [&](GError** error) -> std::optional<AtspiRole> {
    return atspi_accessible_get_role(accessible, error);
  });
}

Fetched<int> fetchChildCount(AppHealth& health, AtspiAccessible* accessible) {
  return fetch<int>(health, accessible, [&](GError** error) -> std::optional<int> {
    int count = atspi_accessible_get_child_count(accessible, error);
    if (count < 0) return std::nullopt;
    return count;
  });
}

Fetched<AccessibleRef> fetchChild(AppHealth& health, AtspiAccessible* accessible, int index) {
  return fetch<AccessibleRef>(health, accessible, [&](GError** error) -> std::optional<AccessibleRef> {
    AccessibleRef child = AccessibleRef::adopt(atspi_accessible_get_child_at_index(accessible, index, error));
    if (!child) return std::nullopt;
    return child;
  });
}

namespace {

// The interface getters ask the application for its interface list once per
// element; a missing interface is kAttributeUnsupported.
template <typename T>
Fetched<GObjectPtr<T>> fetchInterface(AppHealth& health, AtspiAccessible* accessible,
                                      T* (*getter)(AtspiAccessible*)) {
  auto fetched = fetch<GObjectPtr<T>>(health, accessible, [&](GError**) -> std::optional<GObjectPtr<T>> {
    return GObjectPtr<T>(getter(accessible));
  });
  if (fetched.ok() && !fetched.value) return {AXError::kAttributeUnsupported, {}};
  return fetched;
}

}  // namespace

Fetched<TextPtr> fetchTextInterface(AppHealth& health, AtspiAccessible* accessible) {
  return fetchInterface(health, accessible, atspi_accessible_get_text_iface);
}

Fetched<ValuePtr> fetchValueInterface(AppHealth& health, AtspiAccessible* accessible) {
  return fetchInterface(health, accessible, atspi_accessible_get_value_iface);
}

Fetched<CollectionPtr> fetchCollectionInterface(AppHealth& health, AtspiAccessible* accessible) {
  return fetchInterface(health, accessible, atspi_accessible_get_collection_iface);
}

}  // namespace tavu::platform::atspi
