#include <cstdlib>

#include "entry/helper_main.h"
#include "entry/standard_descriptors.h"

int main(int argc, char** argv) {
  tavu::reserveStandardDescriptors();
  std::exit(tavu::TavuSystemHelperMain::main(argc, argv));
}
