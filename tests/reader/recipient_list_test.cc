// Recipients: splitting, the news gateway forms, the queue's order with
// duplicates dropped, and addresses that must never be queued.

#include "reader/recipient_list.h"

#include "reader/alias_list.h"
#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// The base needs no groups of its own, but addRecipients takes the Settings, and the NewsServer
// line there supplies the host behind every gateway address below.
class RecipientTest : public ReaderFixture {
 protected:
  void SetUp() override {
    makeBase({}, "NewsServer = news.h\r\n");
    startReader();
  }
  AliasList aliases;
};

TEST_F(RecipientTest, SplitsAtBlanksAndCommasAndFormsGatewayAddresses) {
  RecipientList plain, hyphen, dot;
  // Blanks and commas in a row count as one split and the ends add nothing, so this text gives
  // three entries and no empty one. With form 0 the bare "c" gets no host.
  addRecipients(0, plain, " a@h, b@h  c ", aliases, settings());
  EXPECT_EQ(plain, (RecipientList{"a@h", "b@h", "c"}));
  addRecipients('-', hyphen, "comp.lang.c,misc.test", aliases, settings());
  EXPECT_EQ(hyphen, (RecipientList{"comp-lang-c@news.h", "misc-test@news.h"}));
  addRecipients('.', dot, "comp.lang.c", aliases, settings());
  EXPECT_EQ(dot, (RecipientList{"comp.lang.c@news.h"}));
  RecipientList none;
  addRecipients(0, none, "", aliases, settings());
  EXPECT_TRUE(none.empty());
}

TEST_F(RecipientTest, AliasesInAHeaderTextBecomeTheirAddressesAndTheRestStays) {
  writeFile(base().root() + "aliases", "team : a@x.org pals\npals : b@y.org c@y.org\nloop : loop\n");
  ASSERT_EQ(aliases.load(base().root() + "aliases"), AliasList::kLoaded);
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"TEAM", "a@x.org, b@y.org, c@y.org"},
      {"me@h, pals  other@h", "me@h, b@y.org, c@y.org  other@h"},
      {" pals,", " b@y.org, c@y.org,"},
      {"me@h (Me)", "me@h (Me)"},  // nothing to expand: as typed
      {"loop", "loop"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expandAliasesInText(c.text, aliases), c.expanded) << c.text;
}

TEST(SortRecipients, HostsDescendingThenLocalNamesAndEverySpellingOnce) {
  RecipientList list = {"zed", "b@x.org", "A@y.org", "B@y.org", "c@x.org", "alf", "a@Y.org",
                        "a@y.org"};
  sortRecipients(list);
  EXPECT_EQ(list, (RecipientList{"B@y.org", "a@y.org", "c@x.org", "b@x.org", "zed", "alf"}));
}

TEST(UnsafeRecipient, OptionsLineEndsAndPathsInTheHostAreRefused) {
  const char* refused[] = {"-oQ/tmp@h", "a@h\nRCPT", "a@../../etc", "a@-h", "a@.h", "a@", "",
                           "a\tb@h"};
  for (const char* address : refused) {
    EXPECT_EQ(unsafeRecipient({"ok@h", address}), address) << address;
  }
  // A hyphen or an apostrophe inside a name and an address without a host are all accepted; an
  // empty result means that nothing was refused.
  EXPECT_EQ(unsafeRecipient({"ok@h.org", "local", "x-y@h-1.org", "o'neil@h"}), "");
}

}  // namespace
}  // namespace tavik::testing
