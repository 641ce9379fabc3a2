#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "newsbase/active_file.h"

namespace tavik {

class DirIniItem;

// The highest article number the history file records for each group (names
// lower-cased). A history line is written only after the group files it
// names reached the disk, so it is the commit record of a filed copy.
using RecordedHighs = std::unordered_map<std::string, uint32_t>;

// Reads BaseDir "history.snw"; false when it cannot be opened or read.
bool readRecordedHighs(const std::string& historyPath, RecordedHighs* highs);

// Brings a group's files and its active-file numbers back into step after a
// writer stopped early (a fatal error, a full disk, a kill). The rules, and
// why repeating them after a stop at any step decides the same, are in
// group_repair_format.md. In short:
//
// Only after an interrupted expiry (see the expiry mark below):
// - ".tdx" still there: the expiry had not begun its replacements and is
//   thrown away (".tmp", ".itx", then ".tdx" removed). ".tdx" gone: ".tmp"
//   and ".itx" replace the group file and the SNEWS index, provided the
//   index in place describes ".tmp" (else it is the old one: thrown away).
// - Fewer records than high - low then mean the first articles are gone:
//   low grows to match.
// Always:
// - A partial index record is cut off. Records beyond high - low are taken
//   in (high grows) only as far as the history records their numbers
//   (recorded, when given) and their articles are whole (the separator
//   follows); the rest were never committed and are cut off, their batch is
//   still there and files them again.
// - Text past the end of the last record's separator is cut off.
// - SNEWS index lines past high, and a partial last line, are cut off; a
//   SNEWS index with fewer lines than the records gets the missing ones.
//
// A failed rename or truncation stops with a fatal error naming the file.
// Returns true when the group's numbers changed.
// historyPath: where filing times come from for SNEWS lines made anew
// (none: the current time).
bool bringGroupIntoStep(BaseGroup& group, bool snewsCompat, bool afterInterruptedExpiry,
                        const RecordedHighs* recorded, const std::string& historyPath = "");

// Takes back copies filed into a group in this run whose article then failed
// in a later group: the index goes back to high - low records (high already
// restored by the caller), the group file to groupFileSize, the SNEWS index
// to its lines up to high. The group's files must be closed.
void cutGroupBack(const BaseGroup& group, int64_t groupFileSize, bool snewsCompat);

// A history line without its line end is the last one a stopped run began
// (a power loss can keep any prefix of what was not synced): its copies are
// not committed, and its identifier must not make the article a duplicate
// when its batch files it again. Cut off before anything reads the file;
// a failed truncation stops with "Disk error repairing news base".
void cutPartialHistoryLine(const std::string& historyPath);

// bringGroupIntoStep for every group of the list; the history file is read
// only when some index holds more records than its group counts. Stops with
// "Error reading history file" when it is needed and cannot be read.
bool bringNewsBaseIntoStep(BaseGroupList& groups, const std::string& baseDir, bool snewsCompat,
                           bool afterInterruptedExpiry);

// For a program that does not write the news base itself (the reader): when
// the expiry mark is there, brings every group into step, writes the active
// file and removes the mark, as the next writer would.
void settleInterruptedExpiry(const DirIniItem& baseDir, bool snewsCompat);

// The expiry mark, BaseDir + "expire.run": made (and synced) by tavexpir
// before it changes the news base and removed once its active file is
// written, so a writer that finds it knows an expiry stopped half way.
std::string expiryMarkPath(const std::string& baseDir);
bool expiryMarkPresent(const std::string& baseDir);
// Stops with a fatal error naming the mark when it cannot be made.
void setExpiryMark(const std::string& baseDir);
void clearExpiryMark(const std::string& baseDir);

}  // namespace tavik
