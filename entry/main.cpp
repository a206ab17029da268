#include <cstdlib>

#include "entry/helper_main.h"

int main(int argc, char** argv) { std::exit(tavu::TavuSystemHelperMain::main(argc, argv)); }
