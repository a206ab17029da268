// The three standard descriptors, made safe before anything else is opened.
#pragma once

namespace tavu {

/// Opens /dev/null on whichever of descriptors 0, 1 and 2 the process was
/// started without. Otherwise the first connection or file the helper opens
/// would take that number, and its JSON lines or messages would go into it.
void reserveStandardDescriptors();

}  // namespace tavu
