// Command bindings: the value syntax, the tool-bar order the settings
// leave, and tavik.ini written back with the bindings and user programs.

#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/terminal_keys.h"
#include "reader/option_ini_item.h"
#include "reader/reader_options.h"
#include "reader/user_option.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"
#include "ui/command.h"

namespace tavik::testing {
namespace {

// Checks command bindings from the text of a single value up to a whole tavik.ini. A value is a
// key name and a quoted tool-bar caption, either of which may be absent; ReaderOptions holds the
// bindings and derives the tool bar from their captions. The last test takes the file through two
// runs: Settings fills the options from it and writes it back when destroyed, and the second run
// must find what the first one left.
struct ParseCase {
  const char* text;
  int key;
  const char* caption;
};

TEST(BindingValueTest, ParsesKeyNameAndQuotedCaption) {
  // Key and caption are judged apart. Key 0 means that no key name was given, while an unknown
  // name yields kAutoKey, the same as "Kauto". A bad name does not cost the line its caption, and
  // a caption that is too long or not closed is dropped without harm to the key.
  const ParseCase cases[] = {
      {"Tab \"[->]\"", kKeyTab, "[->]"},
      {"\"[Only]\"", 0, "[Only]"},              // only a caption: no key
      {"F7", 0x4100, ""},                       // key alone: no button
      {"^N \"12345678901\"", 0x0E, ""},         // 11 characters: no caption
      {"^N \"1234567890\"", 0x0E, "1234567890"},  // 10 fit
      {"  AltF4   \"[x]\"", 0x6B00, "[x]"},
      {"nokeyname", kAutoKey, ""},
      {"Kauto \"[A]\"", kAutoKey, "[A]"},
      {"^Bksp", 127, ""},
      {"Key[7800]", 0x7800, ""},
      {"^R \"[open", 0x12, ""},                 // no closing quote
      {"", 0, ""},
      {"averyveryverylongword \"[c]\"", kAutoKey, "[c]"},
  };
  for (const ParseCase& c : cases) {
    BindingValue value = parseBinding(c.text);
    EXPECT_EQ(value.key, c.key) << c.text;
    EXPECT_EQ(value.caption, c.caption) << c.text;
  }
}

TEST(BindingValueTest, FormatsKeyNameAndCaption) {
  EXPECT_EQ(formatBinding(kKeyTab, "[->]"), "Tab \"[->]\"");
  EXPECT_EQ(formatBinding(0x4100, ""), "F7");
  EXPECT_EQ(formatBinding(0, ""), "");
  // The space that separates key and caption is written even when there is no key name before it.
  EXPECT_EQ(formatBinding(0, "[Only]"), " \"[Only]\"");
  EXPECT_EQ(formatBinding(kAutoKey, ""), "Kauto");
  // What is written reads back the same.
  for (const char* text : {"Tab \"[->]\"", "F7", "^Bksp \"[b]\"", "Kauto"}) {
    // Parsing and formatting must be inverse for these texts, or a settings file would change each
    // time it is written back.
    BindingValue value = parseBinding(text);
    EXPECT_EQ(formatBinding(value.key, value.caption), text);
  }
}

std::vector<std::string> captions(const ToolBarCommands& toolBar) {
  std::vector<std::string> out;
  for (const OptionIniItem* item : toolBar) out.push_back(item->caption());
  return out;
}

TEST(ToolBarCommandsTest, DefaultsThenTheOrderOfTheSettingsLines) {
  IniItemList list;
  ReaderOptions options(&list);
  EXPECT_EQ(captions(options.toolBarCommands()),
            (std::vector<std::string>{"[->]", "[>>]", "[<<]", "[Art?]", "[MkRd]", "[Kill]",
                                      "[Th?]", "[Grp?]", "[??]", "[Mail]", "[Comment]",
                                      "[Post]"}));
  // As tavik.ini is read: a reordered line, a removed caption, a new one.
  options.binding("Thread/Kill")->set("AltK \"[Kill]\"");
  // Setting a binding takes its button out of the tool bar and, if the new value has a caption,
  // adds it at the end. This one has none, so "[>>]" disappears while the key stays. The other
  // three go to the end in the order they are set, even "[->]", whose value equals the default:
  // nine old buttons remain, then "[Kill]", "[G>]" and "[->]".
  options.binding("Article/Next")->set("^N");
  options.binding("Group/Next")->set("F3 \"[G>]\"");
  options.binding("Article/neXt unread")->set("Tab \"[->]\"");
  EXPECT_EQ(captions(options.toolBarCommands()),
            (std::vector<std::string>{"[<<]", "[Art?]", "[MkRd]", "[Th?]", "[Grp?]", "[??]",
                                      "[Mail]", "[Comment]", "[Post]", "[Kill]", "[G>]",
                                      "[->]"}));
  EXPECT_EQ(options.binding("Article/Next")->hotKey(), 0x0E);
  EXPECT_EQ(options.binding("Article/Next")->toolButton(), nullptr);
}

TEST(ToolBarCommandsTest, CommandTableHasEveryActionOnce) {
  IniItemList list;
  ReaderOptions options(&list);
  ASSERT_EQ(options.bindings().size(), 45u);
  // 3 colour sets, 45 bindings and the user-program trigger after ROT13.
  ASSERT_EQ(list.size(), 49u);
  // The positions follow from the order of registration: colour sets at 0 to 2, thirteen bindings
  // at 3 to 15, the trigger at 16 and the other 32 bindings at 17 to 48. A command added to the
  // table shifts the indexes after it.
  EXPECT_EQ(list[3]->key(), "Article/neXt unread");
  EXPECT_EQ(list[15]->key(), "Article/ROT13");
  EXPECT_EQ(list[16]->key(), UserOptionTrigger::kKey);
  EXPECT_EQ(list[17]->key(), "Thread/Next");
  EXPECT_EQ(list[48]->key(), "Exit/Quick exit");
  for (const std::unique_ptr<OptionIniItem>& item : options.bindings())
    EXPECT_NE(item->action(), nullptr) << item->key();
}

class BindingsFileTest : public ReaderFixture {};

TEST_F(BindingsFileTest, SettingsWrittenBackKeepBindingsAndUserProgramLinesInOrder) {
  makeBase({},
           "; my bindings\r\n"
           "Thread/Kill = F7\r\n"
           "Article/User option = \"~Wc\" \"wc %s\" AltW \"[Wc]\"\r\n"
           "Group/Next = F3 \"[G>]\"\r\n"
           "Article/User option = \"broken\"\r\n"
           "Article/User option = \"~Grep\" \"grep x %s\"\r\n");
  std::string ini = base().root() + "tavik.ini";
  {
    ScopedEnv env("TAVIK", base().root());
    ReaderOptions options;
    // Declared after the options and the environment variable, so it is destroyed before them. The
    // file is written at that point, while the bindings still exist and TAVIK still names the
    // directory; this is why the text is read only after the block.
    Settings settings;
    ASSERT_FALSE(settings.validate(stderr));
    EXPECT_EQ(options.binding("Thread/Kill")->hotKey(), 0x4100);
    // Three user-program lines were given, but "broken" has no command line and is left out.
    ASSERT_EQ(options.userOptions().programs().size(), 2u);
    const UserOptionIniItem& wc = *options.userOptions().programs()[0];
    EXPECT_EQ(wc.menuText(), "~Wc");
    EXPECT_EQ(wc.commandLine(), "wc %s");
    EXPECT_EQ(wc.hotKey(), 0x1100);
    // The last line with a caption puts its button last; the "~Grep" line after it has none.
    EXPECT_EQ(options.toolBarCommands().back(), options.binding("Group/Next"));
  }
  std::string text = readFile(ini);
  // The newline is part of the search, so extra characters at the end of a line, a carriage return
  // included, make it miss.
  auto at = [&](const std::string& line) { return text.find(line + "\n"); };
  ASSERT_NE(at("; my bindings"), std::string::npos) << text;
  ASSERT_NE(at("Thread/Kill = F7"), std::string::npos) << text;
  std::size_t wc = at("Article/User option = \"~Wc\" \"wc %s\" AltW \"[Wc]\"");
  // The space before the line end belongs to the expected text: it precedes the key binding, which
  // is empty for this program.
  std::size_t grep = at("Article/User option = \"~Grep\" \"grep x %s\" ");
  ASSERT_NE(wc, std::string::npos) << text;
  ASSERT_NE(grep, std::string::npos) << text;
  EXPECT_LT(at("Thread/Kill = F7"), wc);
  // Both user programs share one key, yet each must keep its own place around Group/Next. If that
  // line were missing, find() would give npos and the next comparison would fail.
  EXPECT_LT(wc, at("Group/Next = F3 \"[G>]\""));
  EXPECT_LT(at("Group/Next = F3 \"[G>]\""), grep);
  EXPECT_EQ(text.find("broken"), std::string::npos) << text;
  // Bindings the file did not name are appended with their defaults.
  EXPECT_NE(at("Article/neXt unread = Tab \"[->]\""), std::string::npos) << text;
  EXPECT_NE(at("Exit/Exit program = AltF4"), std::string::npos) << text;

  // A second run reads what the first wrote.
  ScopedEnv env("TAVIK", base().root());
  ReaderOptions options;
  Settings settings;
  // Keeps this second Settings from writing the file again when it is destroyed.
  settings.setSaveAtExit(false);
  EXPECT_EQ(options.binding("Thread/Kill")->hotKey(), 0x4100);
  EXPECT_EQ(options.userOptions().programs().size(), 2u);
  EXPECT_EQ(options.binding("Group/Next")->caption(), "[G>]");
}

}  // namespace
}  // namespace tavik::testing
