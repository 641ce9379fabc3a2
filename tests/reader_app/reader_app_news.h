#pragma once

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/group_list.h"
#include "reader/news_group.h"
#include "reader/thread_list.h"
#include "tests/reader_app/app_fixture.h"
#include "tests/support/batch_generator.h"
#include "ui/key_names.h"

namespace tavik::testing {

// The reader on a news base of several groups, with helpers that read the
// three levels back and catch the alert or question a key brings up.
class ReaderNewsTest : public AppFixture {
 protected:
  explicit ReaderNewsTest(int columns = 80, int rows = 25) : AppFixture(columns, rows) {}

  // An article for group with subject and body.
  static std::string post(const std::string& group, const std::string& subject,
                          const std::string& body) {
    static int serial = 0;
    return makeArticle({"From: someone@example.org", "Newsgroups: " + group,
                        "Subject: " + subject,
                        "Message-ID: <n" + std::to_string(++serial) + "@example.org>"},
                       body);
  }

  // The bound key of a command (its default).
  static uint16_t keyOf(const char* name) { return static_cast<uint16_t>(keyFromName(name)); }

  // Presses key, keeps the screen the program shows next (an alert or a
  // question waiting for its answer) in *shot, then presses answer.
  void pressAndShoot(uint16_t key, std::string* shot, uint16_t answer = kKeyEnter) {
    term().key(key);
    term().then([this, shot] { *shot = screen(); });
    term().key(answer);
  }

  GroupList& groupList() { return *reader().state().groupList(); }
  ThreadList* threads() { return reader().state().threadList(); }
  NewsGroup* group(const std::string& name) { return groupList().find(name); }
  int groupIndex(const std::string& name) { return groupList().indexOf(group(name)); }
  // The shown article's subject, "" without an article window.
  std::string shownSubject() {
    ArticleWindow* window = reader().articleWindow();
    return window != nullptr ? window->article().subject() : "";
  }
  // The open thread list's group, "" when none is open.
  std::string openGroupName() { return threads() != nullptr ? threads()->group().name() : ""; }
  int selectedThreadIndex() { return threads() != nullptr ? threads()->selected() : -2; }
};

}  // namespace tavik::testing
