// Plays a clipboard session through the request server on the fake platform
// (request lines on standard input, answers through the line writer) and the
// reference model side by side, comparing the pasteboard after every step.
#pragma once

#include <optional>
#include <string>

#include "tests/unit/clipboard_model_steps.h"

namespace tavu::test::model {

/// Where the helper and the model first disagree, or nothing.
std::optional<std::string> runAgainstModel(const Sequence& sequence);

}  // namespace tavu::test::model
