#include <cstdio>

#include "batch/unbatcher.h"
#include "common/settings.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

}  // namespace

int main(int argc, char** argv) {
  std::printf("Tavbatch $Revision: 1.36 $ - unbatch news into group files\n");
  tavik::Unbatcher unbatcher(settings);
  return unbatcher.run(argc, argv);
}
