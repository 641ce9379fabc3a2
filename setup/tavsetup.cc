#include <cstdio>
#include <string>
#include <vector>

#include "setup/setup.h"

int main(int argc, char** argv) {
  std::printf("Tavsetup $Revision: 1.0 $ - set up a tavik installation\n");
  tavik::Setup setup;
  return setup.run(std::vector<std::string>(argv + 1, argv + argc));
}
