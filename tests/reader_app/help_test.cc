// The reader's help file as built: a topic for every menu title and entry
// of the real menus, for every window and dialog, every link leading to a
// topic, every default key in "Keys help"; and F1 through the input path.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/terminal_keys.h"
#include "reader/option_ini_item.h"
#include "reader/reader_commands.h"
#include "reader/reader_help.h"
#include "reader/reader_options.h"
#include "tests/reader_app/app_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/application.h"
#include "ui/help_file.h"
#include "ui/help_window.h"
#include "ui/key_names.h"
#include "ui/menu_bar.h"
#include "ui/menu_entry.h"
#include "ui/pop_window.h"

namespace tavik::testing {
namespace {

constexpr char kHelpPath[] = TAVIK_BINARY_DIR "/reader/tavik.HLP";
constexpr uint16_t kAltT = 0x1400;
constexpr uint16_t kAltO = 0x1800;
constexpr uint16_t kAltE = 0x1200;

class ReaderHelpTest : public AppFixture {
 protected:
  void start(bool withHelp = true) {
    makeBase({{"misc.test", "test"}});
    file({article("Alpha", "First alpha.\n"), article("Re: Alpha", "Second.\n")});
    startApp();
    if (withHelp) {
      HelpFile* help = new HelpFile;
      ASSERT_TRUE(help->load(kHelpPath)) << kHelpPath;
      application->helpFile = help;
    }
  }
  HelpFile& help() { return *currentHelpFile(); }
  // The topic of the top help window; -2 when none is shown.
  int shownTopic() {
    auto* w = dynamic_cast<HelpWindow*>(application->topWindow());
    return w != nullptr ? w->topic : -2;
  }
  // The text of a topic and its continuation pages.
  std::string topicText(const char* title) {
    std::string text;
    int n = help().findTopic(title);
    HelpTopic topic;
    while (n >= 0 && help().readTopic(n, &topic)) {
      for (const std::string& line : topic.lines) text += line + "\n";
      if (topic.lines.empty() || topic.lines.back().find("PgDn") == std::string::npos) break;
      ++n;
    }
    return text;
  }
};

TEST_F(ReaderHelpTest, EveryMenuTitleAndEntryHasATopic) {
  start();
  MenuBar* bar = reader().menuBar();
  ASSERT_NE(bar, nullptr);
  int entries = 0;
  for (int t = 0; t < bar->count(); ++t) {
    MenuTitle* title = bar->title(t);
    EXPECT_GE(help().findTopic(title->label()), 0) << title->label();
    for (int e = 0; e < title->list->entries.count(); ++e) {
      const std::string& label = title->list->entry(e)->label;
      EXPECT_GE(help().findTopic(label), 0) << title->label() << " / " << label;
      ++entries;
    }
  }
  EXPECT_GT(entries, 40);
}

TEST_F(ReaderHelpTest, EveryWindowAndDialogHasATopic) {
  start();
  // Windows and dialogs of commands that are not reachable from this
  // fixture (mail queue, saving, composing); the ones that are reachable
  // are checked through F1 below.
  for (const char* name :
       {"News Groups", "Thread List", "Article Window", "Outgoing Mail", "Enter search string",
        "Wordwrap setting", "Shell", "Append article to file", "Append thread to file",
        "Save article to folder", "Save thread to folder",
        "Quote Article", "Article Header", "Forwarded Article Header", "Loading articles",
        "Loading article", "Help for help", "Keys help", "Help index"})
    EXPECT_GE(help().findTopic(name), 0) << name;
}

TEST_F(ReaderHelpTest, EveryTopicReadsAndEveryLinkLeadsToATopic) {
  start();
  int links = 0;
  for (int n = 0; n < help().topicCount(); ++n) {
    HelpTopic topic;
    ASSERT_TRUE(help().readTopic(n, &topic)) << n;
    EXPECT_LE(topic.width, 76) << n;
    EXPECT_LE(topic.height, 21) << n;
    for (const HelpLink& link : topic.links) {
      EXPECT_GE(link.topic, 0);
      EXPECT_LT(link.topic, help().topicCount());
      ASSERT_LT(link.row, static_cast<int>(topic.lines.size()));
      EXPECT_LE(link.column + link.width, static_cast<int>(topic.lines[link.row].size()));
      ++links;
    }
  }
  EXPECT_GT(links, 50);
  for (const HelpIndexEntry& entry : help().index()) {
    EXPECT_GE(entry.topic, 0) << entry.title;
    EXPECT_LT(entry.topic, help().topicCount()) << entry.title;
  }
}

TEST_F(ReaderHelpTest, KeysHelpListsEveryDefaultBinding) {
  start();
  std::string keys = topicText("Keys help");
  for (const std::unique_ptr<OptionIniItem>& binding : options().bindings()) {
    if (binding->hotKey() <= 0) continue;
    std::string name = std::string(" ") + keyName(binding->hotKey()) + " ";
    EXPECT_NE(keys.find(name), std::string::npos) << binding->key() << ":" << name;
  }
}

TEST_F(ReaderHelpTest, F1ShowsTheTopicOfWhatHasTheFocus) {
  start();
  std::vector<int> shown;
  auto record = [&] { shown.push_back(shownTopic()); };
  term().key(kKeyF1);  // the group list
  term().then(record);
  term().key(kKeyEsc);
  term().key(kKeyDown);
  term().key(kKeyEnter);  // misc.test
  term().key(kKeyF1);
  term().then(record);
  term().key(kKeyEsc);
  term().key(kKeyEnter);  // its first article
  term().key(kKeyF1);
  term().then(record);
  term().key(kKeyEsc);
  term().key(kAltT);  // the Thread menu, "~Next" selected
  for (int i = 0; i < 8; ++i) term().key(kKeyDown);  // "~Kill"
  term().key(kKeyF1);
  term().then(record);
  term().key(kKeyEsc);
  term().key(kAltO);
  term().key(kKeyEnter);  // "~Wordwrap ...": its dialog
  term().key(kKeyF1);
  term().then(record);
  term().key(kKeyEsc);
  term().key(kKeyEsc);
  run();
  EXPECT_EQ(shown, (std::vector<int>{help().findTopic("News Groups"),
                                     help().findTopic("Thread List"),
                                     help().findTopic("Article Window"), help().findTopic("Kill"),
                                     help().findTopic("Wordwrap setting")}))
      << screen();
}

TEST_F(ReaderHelpTest, HelpMenuEntriesShowTheirTopics) {
  start();
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    term().key(kKeyF10);
    term().key(kKeyLeft);   // from Article round to Help
    term().key(kKeyEnter);  // opens its list, at the entry chosen last
    term().key(kKeyHome);
    for (int d = 0; d < i; ++d) term().key(kKeyDown);
    term().key(kKeyEnter);
    term().then([&] { shown.push_back(shownTopic()); });
    term().key(kKeyEsc);
  }
  run();
  EXPECT_EQ(shown, (std::vector<int>{help().findTopic("Help for help"),
                                     help().findTopic("Keys help"),
                                     help().findTopic("Help index")}))
      << screen();
}

TEST_F(ReaderHelpTest, WithoutHelpFileNoHelpRequestShowsAnything) {
  start(false);
  std::vector<int> windows;
  auto count = [&] { windows.push_back(application->windows.count()); };
  term().then(count);
  for (uint16_t k : {kKeyF1, kKeyF9, kKeyShiftF10}) {
    term().key(k);
    term().then(count);
  }
  term().key(kAltE);  // a menu entry's F1
  term().key(kKeyF1);
  term().key(kKeyEsc);
  term().then(count);
  run();
  helpTopic("Keys help");
  EXPECT_EQ(application->windows.count(), windows.front());
  for (int n : windows) EXPECT_EQ(n, windows.front()) << screen();
}

// After the current directory, the program's directory and PATH, the
// reader looks in share/tavik beside the program's bin directory, also for
// a program started by its bare name through PATH.
TEST_F(ReaderHelpTest, InstalledHelpIsFoundBesideTheBinDirectory) {
  start(false);
  TempDir install;
  makeDir(install.file("bin"));
  makeDir(install.file("share"));
  makeDir(install.file("share/tavik"));
  writeFile(install.file("bin/tavik"), "");
  writeFile(install.file("share/tavik/tavik.HLP"), readFile(kHelpPath));
  ScopedEnv path("PATH", install.file("bin"));
  for (const std::string& program : {install.file("bin/tavik"), std::string("tavik")}) {
    delete application->helpFile;
    application->helpFile = nullptr;
    EXPECT_TRUE(openReaderHelp(program)) << program;
    ASSERT_NE(currentHelpFile(), nullptr);
    EXPECT_GE(help().findTopic("Keys help"), 0);
  }
  EXPECT_FALSE(openReaderHelp(install.file("elsewhere/tavik")));
}

}  // namespace
}  // namespace tavik::testing
