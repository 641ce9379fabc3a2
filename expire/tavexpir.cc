#include <cstdio>

#include "common/settings.h"
#include "expire/expirer.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

}  // namespace

int main(int argc, char** argv) {
  std::printf("Tavexpir $Revision: 1.36 $ - delete old news from group files\n");
  tavik::Expirer expirer(settings);
  return expirer.run(argc, argv);
}
