// Single libatspi queries with their failures turned into AXError codes,
// each bounded by the call timeout and by the application's health.
#pragma once

#include <atspi/atspi.h>

#include "platform/atspi/atspi_app_health.h"
#include "platform/atspi/atspi_handles.h"

namespace tavu::platform::atspi {

using StateSetPtr = GObjectPtr<AtspiStateSet>;
using TextPtr = GObjectPtr<AtspiText>;
using ValuePtr = GObjectPtr<AtspiValue>;
using CollectionPtr = GObjectPtr<AtspiCollection>;

/// The element's states, read from the application (never cached), so they
/// are true at the moment of the call. A defunct element is kInvalidUIElement.
Fetched<StateSetPtr> fetchStates(AppHealth& health, AtspiAccessible* accessible);

/// Whether the set holds the state.
bool hasState(const StateSetPtr& states, AtspiStateType state);

Fetched<AtspiRole> fetchRole(AppHealth& health, AtspiAccessible* accessible);

Fetched<int> fetchChildCount(AppHealth& health, AtspiAccessible* accessible);

Fetched<AccessibleRef> fetchChild(AppHealth& health, AtspiAccessible* accessible, int index);

/// The Text interface, or kAttributeUnsupported when the element has none.
Fetched<TextPtr> fetchTextInterface(AppHealth& health, AtspiAccessible* accessible);

/// The Value interface, or kAttributeUnsupported when the element has none.
Fetched<ValuePtr> fetchValueInterface(AppHealth& health, AtspiAccessible* accessible);

/// The Collection interface, or kAttributeUnsupported when the element has none.
Fetched<CollectionPtr> fetchCollectionInterface(AppHealth& health, AtspiAccessible* accessible);

}  // namespace tavu::platform::atspi
