#include <cstdio>

#include "common/settings.h"
#include "convert/converter.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

}  // namespace

int main(int argc, char** argv) {
  std::printf("Tavconv $Revision: 1.34 $ - convert newsbase from SNEWS format to TAVIK format\n");
  tavik::Converter converter(settings);
  return converter.run(argc, argv);
}
