// Entries for the stored formats read without a whole program around them:
// articles, active-file lines, native index records, tavbatch's history set.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "newsbase/group_repair.h"
#include "common/ini_item.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "newsbase/active_file.h"
#include "newsbase/article_scanner.h"
#include "newsbase/group_repair.h"
#include "newsbase/history_file.h"
#include "newsbase/index_entry.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"

namespace tavik::fuzz {
namespace {

std::string scratchFile(const char* name) { return scratchRoot() + name; }

// Callers use the result without a null test: broken does not return, so a file that fails to open
// ends the run here.
std::unique_ptr<File> openOrBreak(const std::string& path, const char* mode) {
  std::unique_ptr<File> file = File::open(path, mode);
  if (!file) broken("cannot open " + path);
  return file;
}

}  // namespace

// Bits of the first byte: 0-1 the count kind, 2 the separator, 3 text mode, 4 the extra matchers,
// 5-6 the status of the copied header. So 0x1E scans with count = number, "@@@@END", mode "r" and
// all five matchers. Parameter bytes that the input lacks read as 0, so even an empty input runs
// through.
void fuzzArticleScanner(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const uint8_t choice = input.byte();
  const uint16_t number = input.word();
  const std::string path = scratchFile("article");
  writeWholeFile(path, input.rest());
  const int64_t fileSize = static_cast<int64_t>(input.rest().size());

  int32_t count = 0;
  // Kinds 0 and 1 leave the extent to the scanner. Kind 2 gives at most 65535; kind 3 reaches
  // beyond 24 bits, as 4096 << 12 is 16777216, yet its largest value, 65535 << 12, still fits
  // int32_t. A number of 0 turns kinds 2 and 3 into kind 0.
  switch (choice & 3) {
    case 0: count = 0; break;
    case 1: count = -1; break;
    case 2: count = number; break;
    case 3: count = static_cast<int32_t>(number) << 12; break;
  }
  // Static, so the scanner meets each input with whatever state the one before left in it.
  static ArticleScanner scanner;
  ParseLine rnews("#! rnews");
  ParseLine snewsEnd("@@@@END");
  ParseLine& separator = (choice & 4) ? snewsEnd : rnews;
  StringParseLine newsgroups("Newsgroups:", 512);
  StringParseLine lines("Lines:", 10);
  CharPtrParseLine messageId("Message-ID:");
  StringParseLine subjectLine("Subject:", 512, ParseLine::kWholeLine);
  StringParseLine skipRe("Subject:", 60, ParseLine::kSkipRe);
  // The list points at the local matchers above, which must therefore live as long as the scanning
  // loop. Three of them want the same Subject line, so one header line has to serve several
  // matchers.
  ParseLineList extra = {&newsgroups, &lines, &messageId, &subjectLine, &skipRe};

  std::unique_ptr<File> file = openOrBreak(path, (choice & 8) ? "r" : "rb");
  // Article after article, as tavconv and the reader walk a group file.
  for (int articles = 0; articles < 64; ++articles) {
    // Taken before the scan, which moves the position; the checks below measure from it.
    const int64_t start = file->tell();
    if (!scanner.scanArticle(*file, count, separator, (choice & 16) ? &extra : nullptr)) break;
    const IndexEntry& entry = scanner.entry;
    TAVIK_FUZZ_CHECK(entry.offset == start, "record offset is the article's start");
    // A positive count is believed without regard to the file's size, so the position may end up
    // past the end. The length saturates but the position does not: it is start + count even where
    // the record cannot hold the count.
    if (count > 0) {
      TAVIK_FUZZ_CHECK(entry.length == std::min<uint32_t>(static_cast<uint32_t>(count), IndexEntry::kMaxLength),
                       "a positive count is the extent, held by 24 bits or saturating them");
      TAVIK_FUZZ_CHECK(file->tell() == start + count, "left at start + count");
    } else {
      TAVIK_FUZZ_CHECK(start + static_cast<int64_t>(entry.length) <= fileSize, "extent inside the file");
      for (uint16_t pos : {entry.subjectPos, entry.messageIdPos, entry.fromPos, entry.referencesPos}) {
        TAVIK_FUZZ_CHECK(pos <= entry.length, "header value inside the article");
      }
    }
    // Without the first test an article that takes no bytes would be scanned again until the limit
    // of 64; the second ends the walk at the end of the file, or beyond it after a large count.
    if (file->tell() <= start || file->tell() >= fileSize) break;
  }

  // The header copied into a mail folder with a status line.
  const std::string outPath = scratchFile("article.out");
  std::unique_ptr<File> in = openOrBreak(path, "rb");
  std::unique_ptr<File> out = openOrBreak(outPath, "wb");
  // One byte ahead of the header makes the output position 1 while the input stands at 0, so the
  // offset check below can tell the two apart.
  out->write("x");
  // Bit 5 wins over bit 6, which takes the low eight bits of number as the status, printable or
  // not; with neither set the status is NUL.
  const char status = (choice & 32) ? 'R' : (choice & 64) ? static_cast<char>(number) : '\0';
  TAVIK_FUZZ_CHECK(scanner.copyHeaderWithStatus(status, *in, *out), "header copied");
  TAVIK_FUZZ_CHECK(scanner.entry.offset == 1, "record offset is the output position");
  TAVIK_FUZZ_CHECK(in->tell() <= fileSize, "input left inside the file");
}

void fuzzActiveFile(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Line by line as the programs cut them (at most 1023 bytes examined).
  bool allParse = true;
  std::set<std::string> files;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The line keeps its line feed. In "ab\ncd" the first is "ab\n" and at becomes 3; the second
    // has no line feed, so npos as the count takes the rest and at becomes 5, which ends the loop.
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end + 1 - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    // Ctrl-Z ends a text file in the DOS manner, so whatever follows it has no say in allParse.
    if (!line.empty() && line[0] == 0x1A) break;
    ActiveLine fields;
    // A refused line rules out the round trip further down, but the lines after it are still
    // checked.
    if (!parseActiveLine(line, &fields)) {
      allParse = false;
      continue;
    }
    TAVIK_FUZZ_CHECK(fields.name.size() <= BaseGroup::kMaxName, "name cut to 60");
    TAVIK_FUZZ_CHECK(fields.file.size() <= BaseGroup::kMaxFile, "file cut to 8");
    TAVIK_FUZZ_CHECK(!fields.name.empty() && !fields.file.empty(), "fields not empty");
    TAVIK_FUZZ_CHECK(activeFileNameValid(fields.file), "file name stays inside newsbase/");
    // Two groups sharing a group file make the whole file corrupt.
    if (!files.insert(fields.file).second) allParse = false;
  }

  // A file whose every line is sound is read, rewritten and read back the
  // same. (A corrupt line stops the program; the fuzzer does not follow
  // that path here, because the groups read so far are then left for exit
  // processing.)
  if (!allParse || size > 4096) return;
  // Both are static, so the directory is set for the first input that gets here and kept for the
  // later ones. The item is constructed after the list it is entered in, and so is destroyed
  // before it.
  static IniItemList items;
  static DirIniItem baseDir("BaseDir", "", &items);
  const std::string dir = scratchRoot() + "active/";
  makeDirectory(dir);
  if (baseDir.value().empty() && !baseDir.set(dir)) broken("cannot set " + dir);
  writeWholeFile(dir + "active", text);
  auto factory = [](const ActiveLine& fields, const std::string& newsbaseDir) {
    return new BaseGroup(fields, newsbaseDir);
  };
  // Groups of equal names may change places (the sort is not stable).
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::string rewritten;
  // The results are declared outside the body, so they outlast both lists. The lines in before
  // must be taken ahead of writeActive, and the second list built after it, or the comparison
  // would not span the rewrite.
  bool ok = runUntilFatal([&] {
    BaseGroupList list(baseDir, factory);
    for (int i = 0; i < list.groups().count(); ++i) before.push_back(list.groups().at(i)->activeLine());
    list.writeActive();
    rewritten = readWholeFile(dir + "active");
    BaseGroupList again(baseDir, factory);
    for (int i = 0; i < again.groups().count(); ++i) after.push_back(again.groups().at(i)->activeLine());
  });
  TAVIK_FUZZ_CHECK(ok, "a file of sound lines reads without a fatal stop");
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::string lost;
  // Runs to the longer of the two, so a group lost or gained shows up too. One loss shifts the
  // rest: a, b, c against a, c reports "b became c" and "c became (none)".
  for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    std::string a = i < before.size() ? before[i] : "(none)\n";
    std::string b = i < after.size() ? after[i] : "(none)\n";
    if (a != b) lost += a + " became " + b;
  }
  TAVIK_FUZZ_CHECK(lost.empty(), "the rewritten active file holds the same groups: " + lost);
  TAVIK_FUZZ_CHECK(rewritten.find('\r') != std::string::npos || before.empty(),
                   "written in text mode");
}

// low and counted are at most 255 each, so their sum cannot overflow. Parts that the input lacks
// are empty, which makes the group's files empty as well.
void fuzzIndex(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const uint8_t low = input.byte();
  const uint8_t counted = input.byte();
  const bool snewsCompat = input.byte() & 1;
  std::vector<std::string_view> parts = splitParts(input.rest(), 3);

  // Every 16-byte head decodes and encodes back to the same bytes.
  const std::string_view records = parts[0];
  // Steps by whole records; a shorter tail is left out here and must be left uncounted by the
  // reading loop further down.
  for (std::size_t at = 0; at + IndexEntry::kBytes <= records.size(); at += IndexEntry::kBytes) {
    uint8_t head[IndexEntry::kHeadBytes];
    std::memcpy(head, records.data() + at, sizeof head);
    IndexEntry entry = IndexEntry::decodeHead(head);
    TAVIK_FUZZ_CHECK(entry.length <= IndexEntry::kMaxLength, "length has 24 bits");
    uint8_t again[IndexEntry::kHeadBytes];
    entry.encodeHead(again);
    TAVIK_FUZZ_CHECK(std::memcmp(head, again, sizeof head) == 0, "record head round trip");
    HashString hash = HashString::decode(reinterpret_cast<const uint8_t*>(records.data()) + at +
                                         IndexEntry::kHeadBytes);
    uint8_t hashBytes[HashString::kBytes];
    hash.encode(hashBytes);
    TAVIK_FUZZ_CHECK(std::memcmp(hashBytes, records.data() + at + IndexEntry::kHeadBytes,
                                 sizeof hashBytes) == 0,
                     "fingerprint round trip");
  }

  const std::string dir = scratchRoot() + "index/";
  makeDirectory(dir);
  writeWholeFile(dir + "grp.cdx", parts[0]);
  writeWholeFile(dir + "grp.idx", parts[1]);
  writeWholeFile(dir + "grp", parts[2]);
  {
    // The block closes this handle before the repair below works on the same file.
    std::unique_ptr<File> file = openOrBreak(dir + "grp.cdx", "rb");
    IndexEntry entry;
    HashString hash;
    std::size_t read = 0;
    while (entry.read(*file, &hash)) ++read;
    TAVIK_FUZZ_CHECK(read == records.size() / IndexEntry::kBytes, "every whole record read");
  }

  // The group claims the articles low + 1 to low + counted, whatever the three files hold: low 5
  // and counted 3 give 6 to 8. The repair has to settle the difference.
  ActiveLine fields{"grp", "grp", low, static_cast<uint32_t>(low + counted)};
  BaseGroup group(fields, dir);
  // Every record committed by the history, so the take-in path is fuzzed too.
  const RecordedHighs recorded{{"grp", UINT32_MAX}};
  // Changes the group's numbers as well as its files, so the checks below ask the group anew
  // instead of using low and counted.
  bringGroupIntoStep(group, snewsCompat, true, &recorded);
  TAVIK_FUZZ_CHECK(group.count() >= 0, "count stays a count");
  TAVIK_FUZZ_CHECK(group.low() >= low && group.high() >= static_cast<uint32_t>(low + counted),
                   "numbers only move up");
  const std::string index = readWholeFile(dir + "grp.cdx");
  TAVIK_FUZZ_CHECK(index.size() % IndexEntry::kBytes == 0, "no partial record left");
  const std::size_t held = index.size() / IndexEntry::kBytes;
  // Records may be dropped by the repair, but not added.
  TAVIK_FUZZ_CHECK(held <= records.size() / IndexEntry::kBytes, "nothing made up");
  TAVIK_FUZZ_CHECK(held == static_cast<std::size_t>(group.count()), "index and active numbers in step");
  if (snewsCompat) {
    const std::string snews = readWholeFile(dir + "grp.idx");
    TAVIK_FUZZ_CHECK(snews.empty() || snews.back() == '\n', "no partial SNEWS line left");
    // A prefix of its lines stays; every line after it (completed or made
    // anew from the records) names its record's number and offset.
    std::size_t same = 0;
    while (same < snews.size() && same < parts[1].size() && snews[same] == parts[1][same]) ++same;
    std::size_t kept = snews.size();
    // Where old "1 a\n2 b\n" became "1 a\n2 c\n", same is 6, the line feed before it is at 3 and
    // kept is 4. Searching from same - 1 also finds the line feed when the texts part right at a
    // line's start; at 0 that would wrap, hence the guard.
    if (same < snews.size()) {
      // From the start of the line where they part.
      const std::size_t lineFeed = same == 0 ? std::string::npos : snews.rfind('\n', same - 1);
      kept = lineFeed == std::string::npos ? 0 : lineFeed + 1;
    }
    // Text that is only a shortened form of the old leaves kept at its size, and nothing is
    // checked. Otherwise find succeeds each time, because the text was checked to end in a line
    // feed.
    for (std::size_t at = kept; at < snews.size();) {
      const std::size_t end = snews.find('\n', at);
      long offset = 0;
      long number = 0;
      TAVIK_FUZZ_CHECK(parseSnewsOffsetAndNumber(snews.substr(at, end - at), &offset, &number),
                       "a made SNEWS line parses");
      TAVIK_FUZZ_CHECK(number > static_cast<long>(group.low()) &&
                           number <= static_cast<long>(group.high()),
                       "a made SNEWS line names an article held");
      // The first record belongs to low + 1: with low 5, article 7 has record 1. The range check
      // before this keeps the subtraction from going below zero.
      const std::size_t record = static_cast<std::size_t>(number - group.low() - 1) * IndexEntry::kBytes;
      // The offset is the record's first four bytes, lowest first: 10 02 00 00 in hex is 528.
      // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into the
      // higher ones.
      TAVIK_FUZZ_CHECK(static_cast<long>(static_cast<int32_t>(
                           static_cast<uint32_t>(static_cast<uint8_t>(index[record])) |
                           static_cast<uint32_t>(static_cast<uint8_t>(index[record + 1])) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(index[record + 2])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(index[record + 3])) << 24)) ==
                           offset,
                       "a made SNEWS line names its record's offset");
      at = end + 1;
    }
  }
  // Done again, the repair decides the same.
  const std::string snewsBefore = snewsCompat ? readWholeFile(dir + "grp.idx") : std::string();
  // The copies must be taken before the second repair, which starts from the numbers the first one
  // settled on and not from those of the input.
  const std::string dataBefore = readWholeFile(dir + "grp");
  BaseGroup again(ActiveLine{"grp", "grp", group.low(), group.high()}, dir);
  bringGroupIntoStep(again, snewsCompat, true, &recorded);
  TAVIK_FUZZ_CHECK(again.low() == group.low() && again.high() == group.high(), "numbers settled");
  TAVIK_FUZZ_CHECK(readWholeFile(dir + "grp.cdx") == index, "index settled");
  TAVIK_FUZZ_CHECK(readWholeFile(dir + "grp") == dataBefore, "group file settled");
  if (snewsCompat) {
    TAVIK_FUZZ_CHECK(readWholeFile(dir + "grp.idx") == snewsBefore, "SNEWS index settled");
  }
}

void fuzzHistoryBatch(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = scratchFile("history.snw");
  writeWholeFile(path, text);
  // One handle in append mode serves both the reading and the write at the end, hence the check
  // that reading leaves it at the end.
  std::unique_ptr<File> file = openOrBreak(path, "a+");
  HistorySet set;
  TAVIK_FUZZ_CHECK(set.read(*file), "history read");
  TAVIK_FUZZ_CHECK(file->tell() == static_cast<int64_t>(size), "left at the end for appending");

  // Every identifier at the start of a short line is known afterwards.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // Unlike in fuzzActiveFile, the line feed is cut off; when there is none, npos takes the rest.
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (line.size() > 200 || line.empty() || line[0] != '<') continue;
    // The whole line is passed, so the lookup has to end the identifier where the reading did.
    TAVIK_FUZZ_CHECK(set.contains(line), "identifier of a history line known");
  }
  TAVIK_FUZZ_CHECK(file->write("<new@x> 1 junk 00000001  \n"), "append after reading");
}

}  // namespace tavik::fuzz
