// help_compiler SOURCE OUTPUT: builds a help file from its readable source
// (ui/help_source.h); run by the build.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/file.h"
#include "ui/help_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: help_compiler SOURCE OUTPUT\n", stderr);
    return 2;
  }
  std::unique_ptr<tavik::File> in = tavik::File::open(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "help_compiler: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string source;
  // Blocks are appended by count until a read gives 0, so the source may have any length and may
  // hold zero bytes.
  char buffer[4096];
  while (std::size_t n = in->read(buffer, sizeof buffer)) source.append(buffer, n);
  std::string output;
  std::string error;
  if (!tavik::compileHelp(source, &output, &error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  // The output is opened only after the source has compiled, so a faulty source leaves an existing
  // help file as it was. A failing close counts as a write error too.
  std::unique_ptr<tavik::File> out = tavik::File::open(argv[2], "wb");
  if (out == nullptr || !out->write(output) || !out->close()) {
    std::fprintf(stderr, "help_compiler: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
