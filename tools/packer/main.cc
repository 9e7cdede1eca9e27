// brennick_pack: makes keys, packs, lists and verifies resource bundles and
// writes version lists.
#include <iostream>
#include <string>
#include <vector>

#include "tools/packer/bundle_packer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Tools::PackerMain(args, std::cout, std::cerr);
}
