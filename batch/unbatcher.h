#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/cached_group.h"
#include "common/cmd_line.h"
#include "common/parse_line.h"
#include "common/settings.h"
#include "newsbase/article_scanner.h"
#include "newsbase/history_file.h"
#include "platform/file.h"

namespace tavik {

// The length a "#! rnews" line gives, read as "%ld" reads it; -1 when it
// gives none.
long rnewsCount(const std::string& line);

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

  // modified: the batch's last change (seconds since 1970), or 0.
  Verdict processBatchFile(const std::string& path, int64_t modified = 0);
  // The size of the batch file last processed, as it was when filing began.
  int64_t batchSize() const { return batchSize_; }

  // One article of a batch whose header the scanner has just read; false
  // when it could not be filed (the batch is then kept).
  bool fileArticle(File& batch, int64_t articleStart, int32_t count);

  // Moves batches whose articles junk could not take into NewsDir "full/",
  // where no run files them again until the user moves them back (after
  // tavexpir made room); each is named on standard output.
  void setAsideBatches(const std::vector<std::string>& names);

  // Copies the article to group (or, with none, to the null sink) and
  // finishes the copy: separator, index record, number, history entry.
  // Returns the article's byte count for later copies, negative when there
  // was no room for it.
  int32_t writeArticleToGroup(CachedGroup* group, File& batch, int64_t articleStart,
                              int32_t count, bool isExtraCopy);

 private:
  enum CopyMode { kHeaderOnly = 0, kRawChar = 1, kCharacter = 2, kLine = 3 };

  // Where the article the scanner just read ends in its batch, found once
  // and copied to every group as it is.
  struct Extent {
    int64_t end = 0;            // the next "#! rnews" line, or the end of the file
    int64_t counted = 0;        // what was found of a positive count the file ended short of
    bool shortOfCount = false;  // the file ended before either reading of the count
    bool endsWithLineFeed = true;
  };
  // Prints the "count wrong" warning when the article runs on past its
  // count, or when its count swallowed the articles after it (it is then cut
  // at the first of them).
  Extent measureArticle(File& batch, int64_t articleStart, int32_t count);
  // True when the "#! rnews" lines from `from` on, each with its count,
  // lead exactly to the end of the batch (blank lines aside).
  bool chainsToEnd(File& batch, int64_t from);
  // True when only blank lines lie between `at` and the next "#! rnews"
  // line or the end of the batch; *next is where that line begins, -1 at
  // the end of the batch.
  bool endsAtBatchLine(File& batch, int64_t at, int64_t* next = nullptr);
  // True when count, read from articleStart as every byte or as the bytes
  // other than carriage returns, ends where endsAtBatchLine says it may.
  bool countFits(File& batch, int64_t articleStart, int64_t count, bool everyByte, int64_t* next);
  // The first few "#! rnews" lines that start in [from, to), the first line
  // aside: where a count too large may have swallowed later articles.
  std::vector<int64_t> batchLinesWithin(File& batch, int64_t from, int64_t to);
  void reportCountWrong(CopyMode mode) const;
  // The batch grew while it was filed, or it was changed within the last
  // minute: its transport may still be writing it.
  bool batchGrew(File& batch) const;
  bool recentlyChanged() const;
  Verdict keepInTransfer() const;
  // Reports a batch that cannot be read (path and the system's reason).
  Verdict readError(File& batch) const;
  std::string lineEndOf(File& batch, int64_t articleStart);

  bool snewsCompat() const { return settings_.snewsCompat.value() != 0; }
  bool enoughSpace(uint64_t needed);
  // At the end of each batch: starts the group files' way to the disk and
  // writes the history lines of earlier batches whose articles are there
  // now. With durable, at the end of the run, when every group file is
  // synced: writes the rest and syncs the history file.
  bool commitHistory(bool durable);
  // "Disk error writing news" with the file failure_ names.
  [[noreturn]] void diskError() const;
  void readHistory();

  Settings& settings_;
  CmdLineOption noPosting_{'n', "No posting - test only"};
  CmdLineOption noSpaceCheck_{'s', "Do not check free disk space"};
  CmdLineOption noDuplicateCheck_{'d', "Do not check for duplicate articles"};
  CmdLineOption verbose_{'v', "Verbose mode"};

  std::unique_ptr<File> nullSink_;
  std::unique_ptr<File> history_;
  // The history lines of the batch being filed.
  std::string pendingHistory_;
  // History lines of batches filed before, each waiting for the commit
  // that takes its articles to the disk: a history line is written only
  // once every byte of its copies is on the disk, so that it never
  // commits an article a power loss could still take away.
  struct AwaitingCommit {
    std::shared_ptr<WriteBehind::Commit> commit;  // null: the final sync's
    std::string committing;                       // the file it was asked on
    std::string lines;
  };
  std::deque<AwaitingCommit> awaiting_;
  // history.snw was made by this run: its name is not on the disk yet.
  bool historyCreated_ = false;
  std::string snewsLine_;  // reused for each SNEWS index line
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
  WriteFailure failure_;
  std::string batchPath_;
  int64_t batchSize_ = 0;
  // The batch's last change (seconds since 1970), 0 when unknown.
  int64_t batchModified_ = 0;
  Extent extent_;
  // Batch line position -> whether its chain of counts reaches the end of
  // the batch; for the batch being filed.
  std::unordered_map<int64_t, bool> chainResults_;
  // The copies of the article being filed, to be taken back when a later
  // one finds no room: an article is in all of its groups or in none.
  struct Written {
    CachedGroup* group;
    int64_t groupFileSize;
  };
  std::vector<Written> written_;
  // The line end a short last article gets before its separator; empty
  // when it ends with one.
  std::string addedLineEnd_;
  // An article of the batch could be filed nowhere (junk full): the batch
  // is kept, set aside, instead of removed.
  bool batchSetAside_ = false;

  // Where the scanner's reading of the header ended, for copying the header
  // of an article without a usable length.
  int64_t headerEnd_ = 0;
};

}  // namespace tavik
