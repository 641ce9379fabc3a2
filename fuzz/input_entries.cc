// Entries for what a user types or edits: tavik.ini and terminal input.

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini_item.h"
#include "common/settings.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_base.h"
#include "platform/terminal_input_parser.h"

namespace tavik::fuzz {
namespace {

// One item of every kind, in a private list.
struct IniItems {
  // Declared first because the items below take its address, and members are destroyed in reverse
  // order, so the list outlives them.
  IniItemList list;
  // ColorDefault works on this array by reference, so it has to stand before colorSet and belong
  // to the same object.
  uint8_t colors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  intIniItem number{"TabWidth", 8, &list};
  StringIniItem shortText{"UserID", 8, "", &list};
  StringIniItem text{"QuoteMark", 64, "> ", &list};
  DirIniItem dir{"BaseDir", "", &list};
  DirIniItem emptyDir{"Home", "", &list};
  ColorSetRefIniItem colorSet{"ColorDefault", colors, &list};

  // Texts come in list order. Two IniItems objects build their lists in the same order, so their
  // results can be compared index by index.
  std::vector<std::string> values() const {
    std::vector<std::string> texts;
    for (const IniItem* item : list) texts.push_back(item->valueText());
    return texts;
  }
};

// The key is part of each text, so a failed comparison in fuzzIni shows which setting changed.
std::vector<std::string> registryValues() {
  std::vector<std::string> texts;
  for (const IniItem* item : itemRegistry()) texts.push_back(item->key() + "=" + item->valueText());
  return texts;
}

}  // namespace

// Tests the ini code at three levels with the same bytes: the line parser alone, a private item
// list loaded and saved, and then the whole Settings object.
void fuzzIni(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string home = scratchRoot() + "ini/";
  makeDirectory(home + "spool/news");
  makeDirectory(home + "spool/mail");
  const std::string path = home + "tavik.ini";
  const std::string temporary = home + "tavtemp.ini";

  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The line keeps its line end: "a=1\nb" is cut into "a=1\n" (end 3, so 3 + 1 - 0 = 4
    // characters) and then "b", which runs to the end of the text.
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end + 1 - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view key;
    std::string_view value;
    if (parseIniLine(line, &key, &value)) {
      // An empty key is accepted only from a line such as "=x"; without the "=" the parser had no
      // reason to report a key.
      TAVIK_FUZZ_CHECK(!key.empty() || line.find('=') != std::string_view::npos, "key line has =");
      TAVIK_FUZZ_CHECK(value.find('\n') == std::string_view::npos, "value without line end");
    }
  }

  // Loaded, saved and loaded again: every value the same.
  writeWholeFile(path, text);
  std::vector<std::string> loaded;
  {
    IniItems items;
    loadIniFile(path, items.list);
    loaded = items.values();
    TAVIK_FUZZ_CHECK(items.shortText.value().size() <= 8, "text cut to its length");
    TAVIK_FUZZ_CHECK(saveIniFile(items.list, path, temporary), "saved");
    for (const IniItem* item : items.list) TAVIK_FUZZ_CHECK(item->state() == IniItem::kSet, "written");
  }
  {
    // A fresh set of items starts from the defaults again, so a value can match the first load
    // only by having come through the saved file.
    IniItems items;
    loadIniFile(path, items.list);
    std::vector<std::string> again = items.values();
    for (std::size_t i = 0; i < again.size(); ++i) {
      TAVIK_FUZZ_CHECK(again[i] == loaded[i], "values survive a save: " + items.list[i]->key() +
                                                  " [" + loaded[i] + "] became [" + again[i] + "]");
    }
  }

  // The same through Settings, with its derived defaults.
  releaseScratchBase();
  // The save above replaced the file, so the raw input is put back before Settings reads it.
  writeWholeFile(path, text);
  // Both variables are settled before the first Settings is built, so the two objects below work
  // in the same environment.
  setenv("TAVIK", home.c_str(), 1);
  unsetenv("SNEWS");
  std::vector<std::string> first;
  {
    Settings settings;
    // Leaves the explicit save below as the one that writes the file, at a point where its result
    // can be checked.
    settings.setSaveAtExit(false);
    std::FILE* sink = std::fopen("/dev/null", "w");
    settings.validate(sink);
    std::fclose(sink);
    // Taken after validate, so values that validation adjusts are compared in their adjusted form.
    first = registryValues();
    if (settings.loaded()) TAVIK_FUZZ_CHECK(settings.save(), "settings saved");
  }
  {
    Settings settings;
    settings.setSaveAtExit(false);
    if (!first.empty() && fileExists(path)) {
      std::vector<std::string> again = registryValues();
      // Values are compared only when the second object loaded its file. The loop also stops at
      // the shorter list, which keeps both indexes in range.
      for (std::size_t i = 0; i < again.size() && i < first.size() && settings.loaded(); ++i) {
        TAVIK_FUZZ_CHECK(again[i] == first[i], "settings survive a save: [" + first[i] + "] became [" +
                                                   again[i] + "]");
      }
    }
  }
  // Both Settings objects are gone here. An item still listed would be a pointer to a destroyed
  // object, which the next input would follow.
  TAVIK_FUZZ_CHECK(itemRegistry().empty(), "items leave the registry");
}

// Feeds the same bytes to two parsers, once in one call and once a byte at a time, and expects
// equal events. An arrow key sent as "\x1b[A" thus arrives as three bytes together and as three
// calls of one byte.
void fuzzTerminalInput(const uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<TerminalInput> whole;
  TerminalInputParser one;
  one.feed(bytes, size, &whole);
  // Read before the timeout, which has to empty the parser; afterwards the two parsers could no
  // longer be compared on what they held.
  const bool heldWhole = one.pending();
  one.timeout(&whole);
  TAVIK_FUZZ_CHECK(!one.pending(), "nothing held after the gap");

  std::vector<TerminalInput> split;
  TerminalInputParser two;
  for (std::size_t i = 0; i < size; ++i) two.feed(bytes + i, 1, &split);
  TAVIK_FUZZ_CHECK(two.pending() == heldWhole, "same bytes held");
  two.timeout(&split);

  // The sizes are settled first because the loop below indexes split by the length of whole.
  TAVIK_FUZZ_CHECK(whole.size() == split.size(), "a sequence split anywhere decodes the same");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const TerminalInput& a = whole[i];
    const TerminalInput& b = split[i];
    TAVIK_FUZZ_CHECK(a.kind == b.kind && a.key == b.key && a.shift == b.shift &&
                         a.buttons == b.buttons && a.x == b.x && a.y == b.y,
                     "a sequence split anywhere decodes the same");
    if (a.kind == TerminalInput::kMouse) {
      TAVIK_FUZZ_CHECK(a.x >= 0 && a.y >= 0, "mouse inside the screen's quarter");
      // Three button bits give at most 1 + 2 + 4 = 7.
      TAVIK_FUZZ_CHECK(a.buttons <= 7, "three buttons");
    }
  }
}

const std::vector<Target>& targets() {
  // Built on the first call and kept for the life of the process, so callers may hold the
  // reference.
  static const std::vector<Target> all = {
      {"batch", fuzzBatch},
      {"article_scanner", fuzzArticleScanner},
      {"active_file", fuzzActiveFile},
      {"index", fuzzIndex},
      {"history_batch", fuzzHistoryBatch},
      {"history_expire", fuzzHistoryExpire},
      {"snews_expire", fuzzSnewsExpire},
      {"snews_convert", fuzzSnewsConvert},
      {"ini", fuzzIni},
      {"terminal_input", fuzzTerminalInput},
      {"reader_files", fuzzReaderFiles},
      {"reader_index", fuzzReaderIndex},
      {"mime_message", fuzzMimeMessage},
  };
  return all;
}

}  // namespace tavik::fuzz
