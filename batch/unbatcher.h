#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "batch/cached_group.h"
#include "common/cmd_line.h"
#include "common/parse_line.h"
#include "common/settings.h"
#include "newsbase/article_scanner.h"
#include "newsbase/history_file.h"
#include "platform/file.h"

namespace tavik {

// tavbatch: files the news batches of NewsDir into the news base. One object
// holds the run's state; run() is the program.
class Unbatcher {
 public:
  // What processBatchFile says about a batch file.
  enum class Verdict { kKeep, kDelete };

  explicit Unbatcher(Settings& settings);
  ~Unbatcher();

  // The whole program after the banner: validates the settings, parses the
  // switches, files every batch and rewrites the active file. Returns the
  // exit code; fatal errors end the process.
  int run(int argc, char** argv);

  Verdict processBatchFile(const std::string& path);

  // One article of a batch whose header the scanner has just read; false
  // when it could not be filed (the batch is then kept).
  bool fileArticle(File& batch, int64_t articleStart, int32_t count);

  // Copies the article to group (or, with none, to the null sink) and
  // finishes the copy: separator, index record, number, history entry.
  // Returns the article's byte count for later copies, negative when there
  // was no room for it.
  int32_t writeArticleToGroup(CachedGroup* group, File& batch, int64_t articleStart,
                              int32_t count, bool isExtraCopy);

 private:
  enum CopyMode { kHeaderOnly = 0, kRawChar = 1, kCharacter = 2, kLine = 3 };

  bool enoughSpace(uint64_t needed);
  // Hands the history lines of the articles filed so far to the history
  // file, after the group files they describe, so a history line never
  // reaches the disk before its article. With durable, both are synced.
  bool commitHistory(bool durable);
  void readHistory();

  Settings& settings_;
  CmdLineOption noPosting_{'n', "No posting - test only"};
  CmdLineOption noSpaceCheck_{'s', "Do not check free disk space"};
  CmdLineOption noDuplicateCheck_{'d', "Do not check for duplicate articles"};
  CmdLineOption verbose_{'v', "Verbose mode"};

  std::unique_ptr<File> nullSink_;
  std::unique_ptr<File> history_;
  std::string pendingHistory_;
  // Free space seen at the last query, less what was written since: asking
  // the system for every article costs more than the filing itself.
  std::optional<uint64_t> freeAtQuery_;
  uint64_t writtenSinceQuery_ = 0;
  HistorySet historySet_;
  int64_t now_ = 0;
  std::unique_ptr<CachedGroupList> groups_;
  CachedGroup* junk_ = nullptr;

  ArticleScanner scanner_;
  ParseLine rnews_{"#! rnews"};
  StringParseLine newsgroups_{"Newsgroups:", 512};
  StringParseLine lines_{"Lines:", 10};
  StringParseLine messageId_{"Message-ID:", 512};
  StringParseLine subjectLine_{"Subject:", 512, ParseLine::kWholeLine};
  ParseLineList extraHeaders_;
  // Where the scanner's reading of the header ended, for copying the header
  // of an article without a usable length.
  int64_t headerEnd_ = 0;
};

}  // namespace tavik
