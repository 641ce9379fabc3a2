#pragma once

#include <cstdint>
#include <string>

#include "common/parse_line.h"
#include "common/settings.h"
#include "newsbase/article_scanner.h"
#include "platform/file.h"

namespace tavik {

// tavconv: builds the native index (".cdx") of every group of a news base
// kept in the SNEWS layout, from its group file ("@@@@END" separators) and
// the start offsets of its SNEWS index (".idx"). No other file changes.
class Converter {
 public:
  explicit Converter(Settings& settings) : settings_(settings) {}

  // The whole program after the banner; returns the exit code. Fatal
  // errors end the process; groups converted before keep their new index.
  int run(int argc, char** argv);

  // Writes BaseDir "newsbase/" file ".cdx" with count records. Stops with
  // "Index corrupt" (a SNEWS index line without an offset, a first offset
  // other than 0, offsets that do not advance past a separator line),
  // "Unexpected file error reading group file" or "Disk error reindexing
  // group".
  void reindexGroup(const std::string& file, int32_t count);

  void setVerbose(bool verbose) { verbose_ = verbose; }

  // Puts a completed index on the disk and renames it over path.
  static void finishIndex(File& index, const std::string& building, const std::string& path);

 private:
  Settings& settings_;
  bool verbose_ = false;
  ArticleScanner scanner_;
  ParseLine separator_{"@@@@END"};
};

}  // namespace tavik
