// The comparison of a presented secret with the expected one.
#pragma once

#include <string_view>

namespace tavu {

/// True when the two texts are equal byte for byte. Different lengths answer
/// at once; otherwise every byte is visited and no branch depends on a byte's
/// value, so the time does not tell how much of a guess was right.
bool constantTimeMatch(std::string_view presented, std::string_view expected);

}  // namespace tavu
