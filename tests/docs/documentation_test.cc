// What the programs offer, read from the code itself, against what the
// manual pages and the help file say: every setting has its entry in
// tavik.ini(5), every command binding its place and default key among the
// menus of tavik(1), every menu its subsection there, and every menu entry
// a help topic.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "common/ini_item.h"
#include "common/settings.h"
#include "reader/option_ini_item.h"
#include "reader/reader_menus.h"
#include "reader/reader_options.h"
#include "tests/docs/man_source.h"
#include "tests/support/temp_dir.h"
#include "ui/help_file.h"
#include "ui/menu_bar.h"
#include "ui/menu_entry.h"
#include "ui/pop_window.h"

namespace tavik::testing {
namespace {

const std::string kManDir = std::string(TAVIK_SOURCE_DIR) + "/man/";
constexpr char kHelpPath[] = TAVIK_BINARY_DIR "/reader/tavik.HLP";

ManSource manPage(const std::string& name) { return ManSource(readFile(kManDir + name)); }

// TAVIK set to a directory of its own for the life of the object, so that
// the settings read no tavik.ini and write none back.
class EmptyHome {
 public:
  EmptyHome() {
    if (const char* old = std::getenv("TAVIK")) old_ = old;
    ::setenv("TAVIK", dir_.path().c_str(), 1);
  }
  ~EmptyHome() {
    if (old_) {
      ::setenv("TAVIK", old_->c_str(), 1);
    } else {
      ::unsetenv("TAVIK");
    }
  }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

// A menu label as the help lookup compares it: without "~" and the dots of
// an entry that opens a dialog.
std::string menuLabel(std::string label) {
  std::size_t tilde = label.find('~');
  if (tilde != std::string::npos) label.erase(tilde, 1);
  while (!label.empty() && (label.back() == '.' || label.back() == ' ')) label.pop_back();
  return label;
}

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// word in text with no letter or digit right before or after it.
bool containsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool before = at > 0 && isWordCharacter(text[at - 1]) && isWordCharacter(word.front());
    std::size_t end = at + word.size();
    bool after = end < text.size() && isWordCharacter(text[end]) && isWordCharacter(word.back());
    if (!before && !after) return true;
  }
  return false;
}

TEST(Documentation, EverySettingHasAnEntryInTavikIni5) {
  EmptyHome home;
  Settings settings;
  IniItemList readerItems;
  ReaderOptions reader(&readerItems);
  const std::set<std::string> entries = manPage("tavik.ini.5").entryNames("TAVIK.INI");
  ASSERT_FALSE(entries.empty());
  ASSERT_GT(itemRegistry().size(), 40u);
  for (const IniItem* item : itemRegistry()) {
    EXPECT_TRUE(entries.count(item->key())) << "tavik.ini(5) has no entry for " << item->key();
  }
  // The reader's colours and its user programs; the command bindings are
  // named in tavik(1) (below) under the one entry "Menu/Entry".
  int own = 0;
  for (const IniItem* item : readerItems) {
    if (reader.binding(item->key()) != nullptr) continue;
    EXPECT_TRUE(entries.count(item->key())) << "tavik.ini(5) has no entry for " << item->key();
    ++own;
  }
  EXPECT_GT(own, 0);
  EXPECT_TRUE(entries.count("Menu/Entry"));
}

TEST(Documentation, EveryCommandBindingIsNamedWithItsDefaultKeyInTavik1) {
  const ManSource page = manPage("tavik.1");
  const ManSection* menus = page.section("MENUS");
  ASSERT_NE(menus, nullptr);
  for (const CommandSpec& spec : kCommandTable) {
    const std::string key = spec.key;
    const ManParagraph* found = nullptr;
    for (const ManParagraph& paragraph : menus->paragraphs) {
      // "Article/Next" must not be found in "Article/Next unread".
      for (std::size_t at = paragraph.text.find(key); at != std::string::npos && found == nullptr;
           at = paragraph.text.find(key, at + 1)) {
        std::size_t end = at + key.size();
        if (end == paragraph.text.size() || !isWordCharacter(paragraph.text[end])) found = &paragraph;
      }
      if (found != nullptr) break;
    }
    if (found == nullptr) {
      ADD_FAILURE() << "tavik(1) names no binding " << key << " among its menus";
      continue;
    }
    if (*spec.defaultKey != '\0') {
      EXPECT_TRUE(containsWord(found->text, spec.defaultKey))
          << "tavik(1) gives " << key << " without its default key " << spec.defaultKey << ": "
          << found->text;
    }
  }
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.reset(buildMenuBar(options_, &swapOut_));
    ASSERT_NE(bar_, nullptr);
    ASSERT_GE(bar_->count(), 8);
  }
  MenuBar& bar() { return *bar_; }

 private:
  IniItemList items_;
  ReaderOptions options_{&items_};
  int16_t swapOut_ = 0;
  std::unique_ptr<MenuBar> bar_;
};

TEST_F(MenuBarTest, EveryMenuIsASubsectionOfTheMenusInTavik1) {
  const ManSource page = manPage("tavik.1");
  const ManSection* menus = page.section("MENUS");
  ASSERT_NE(menus, nullptr);
  for (int t = 0; t < bar().count(); ++t) {
    const std::string title = menuLabel(bar().title(t)->label());
    bool found = false;
    for (const ManParagraph& paragraph : menus->paragraphs) {
      if (paragraph.heading && paragraph.tag.compare(0, title.size(), title) == 0 &&
          (paragraph.tag.size() == title.size() || paragraph.tag[title.size()] == ' '))
        found = true;
    }
    EXPECT_TRUE(found) << "tavik(1) has no subsection for the menu " << title;
  }
}

TEST_F(MenuBarTest, EveryMenuAndEntryHasAHelpTopic) {
  HelpFile help;
  ASSERT_TRUE(help.load(kHelpPath)) << kHelpPath;
  int entries = 0;
  for (int t = 0; t < bar().count(); ++t) {
    MenuTitle* title = bar().title(t);
    EXPECT_GE(help.findTopic(title->label()), 0) << "no help topic for the menu " << title->label();
    for (int e = 0; e < title->list->entries.count(); ++e) {
      const std::string& label = title->list->entry(e)->label;
      EXPECT_GE(help.findTopic(label), 0) << "no help topic for " << title->label() << " / " << label;
      ++entries;
    }
  }
  EXPECT_GT(entries, 40);
}

}  // namespace
}  // namespace tavik::testing
