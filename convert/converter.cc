#include "convert/converter.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "newsbase/active_file.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kLineLimit = 255;
constexpr char kCtrlZ = 0x1A;
// "@@@@END" and its CR LF: between one article's end and the next offset.
constexpr long kSeparatorBytes = 7 + 2;
constexpr const char* kBuildingExtension = ".cnv";

// One active-file line as the converter reads it ("%s %s %ld %ld"); false
// when it is not a usable group line.
bool scanGroupLine(const std::string& line, std::string* name, std::string* file, long* low,
                   long* high) {
  char nameText[kLineLimit + 1] = {};
  char fileText[kLineLimit + 1] = {};
  if (std::sscanf(line.c_str(), "%255s %255s %ld %ld", nameText, fileText, low, high) != 4) {
    return false;
  }
  *name = nameText;
  *file = fileText;
  char lowText[16] = {};
  char highText[16] = {};
  if (std::sscanf(line.c_str(), "%*255s %*255s %15s %15s", lowText, highText) != 2 ||
      !activeNumberValid(lowText) || !activeNumberValid(highText) || !activeFileNameValid(*file)) {
    return false;
  }
  return file->size() <= BaseGroup::kMaxFile && *low <= *high && *low >= 0;
}

bool readOffset(File& index, long* offset) {
  static std::string line;  // kept: one line per article
  return index.readLine(line, kLineLimit) && parseSnewsOffset(line, offset);
}

}  // namespace

int Converter::run(int argc, char** /*argv*/) {
  verbose_ = argc > 1;
  if (settings_.validate()) {
    std::printf("Please run tavsetup\n");
    return 1;
  }
  CheckedFile active;
  active.open(settings_.baseDir.path("active"), "rb", "newsgroups index");
  std::string line;
  std::unordered_set<std::string> files;
  while (active->readLine(line, kLineLimit)) {
    if (!line.empty() && line[0] == kCtrlZ) break;
    std::string name;
    std::string file;
    long low = 0;
    long high = 0;
    if (!scanGroupLine(line, &name, &file, &low, &high)) fatal("Active file corrupt");
    // Two groups sharing a group file would each get an index of both.
    if (!files.insert(file).second) fatal("Active file corrupt");
    std::printf("Processing newsgroup %s, file %s\n", visibleText(name).c_str(),
                visibleText(file).c_str());
    std::fflush(stdout);
    reindexGroup(file, static_cast<int32_t>(high - low));
  }
  // "Complete" once the new indexes' names are on the disk too: the user
  // is about to delete the old ones.
  int error = 0;
  const std::string newsbase = settings_.baseDir.path("newsbase/");
  if (!FileSystem::current().syncDirectory(newsbase, &error)) {
    fatal("Disk error reindexing group\ncannot sync directory " + newsbase + ": " +
          errorText(error));
  }
  std::printf("Conversion complete. You may now delete all '.ndx' files in directories\n");
  std::printf("%s", settings_.baseDir.path("newsbase").c_str());
  if (settings_.mailDir.value() != settings_.folders.value()) {
    std::printf(", %s", settings_.mailDir.value().c_str());
  }
  std::printf(" and %s\n", settings_.folders.value().c_str());
  std::fflush(stdout);
  return 0;
}

void Converter::reindexGroup(const std::string& file, int32_t count) {
  const std::string path = settings_.baseDir.path("newsbase/", file);
  CheckedFile group;
  group.open(path, "rb", "group file");
  CheckedFile oldIndex;
  oldIndex.open(path + ".idx", "rb", "old index file");
  // The new index is built beside the old one and replaces it only when
  // complete: a stop on the way never leaves a group without an index. The
  // name is its own, so the settling of an interrupted expiry never takes
  // it for one of its temporaries.
  const std::string building = path + kBuildingExtension;
  CheckedFile newIndex;
  newIndex.open(building, "wb", "new index file");
  if (verbose_) {
    std::printf("%10s %10s %5s %5s %5s %5s Hash\n", "Offset", "Length", "Subj", "Id", "From",
                "Refs");
  }
  if (count == 0) {
    finishIndex(*newIndex, building, path + ".cdx");
    return;
  }

  long offset = 0;
  if (!readOffset(*oldIndex, &offset) || offset != 0) fatal("Index corrupt");
  int written = 0;
  for (int i = 0; i < count; ++i) {
    if (!group->seek(offset)) break;
    long length = 0;  // the last article runs to its separator line
    long next = 0;
    if (i + 1 < count) {
      // Each article ends where its separator line begins.
      // offset is never negative here, so the difference cannot overflow.
      if (!readOffset(*oldIndex, &next) || next <= offset || next - offset < kSeparatorBytes + 1) {
        fatal("Index corrupt");
      }
      length = next - offset - kSeparatorBytes;
    }
    if (!scanner_.scanArticle(*group, static_cast<int32_t>(length), separator_)) {
      fatal("Unexpected file error reading group file");
    }
    const IndexEntry& entry = scanner_.entry;
    if (!entry.write(*newIndex, scanner_.subjectHash)) break;
    ++written;
    if (verbose_) {
      std::printf("%10ld %10ld %5u %5u %5u %5u %lu %lu\n", static_cast<long>(entry.offset),
                  static_cast<long>(entry.length), entry.subjectPos, entry.messageIdPos,
                  entry.fromPos, entry.referencesPos,
                  static_cast<unsigned long>(scanner_.subjectHash.first()),
                  static_cast<unsigned long>(scanner_.subjectHash.second()));
    }
    offset = next;
  }
  if (written < count) fatal("Disk error reindexing group");
  finishIndex(*newIndex, building, path + ".cdx");
}

void Converter::finishIndex(File& index, const std::string& building, const std::string& path) {
  if (!index.sync() || index.error()) {
    fatal("Disk error reindexing group\n" + building + ": " + errorText(index.lastError()));
  }
  if (!index.close()) fatal("Disk error reindexing group\n" + building);
  int error = 0;
  if (!FileSystem::current().rename(building, path, &error)) {
    fatal("Disk error reindexing group\ncannot rename " + building + " to " + path + ": " +
          errorText(error));
  }
}

}  // namespace tavik
