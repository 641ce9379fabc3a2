// The twelve header fields before the dialog: defaults from the settings,
// the news-only fields, References grown with appendWord, Reply-To
// completed.

#include "message/header_fields.h"

#include <string>

#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// The maximum counts the terminator's place too, so a result must stay shorter than it.
struct AppendCase {
  const char* buffer;
  const char* word;
  std::size_t maximum;
  const char* result;
};

// A word that does not fit is dropped whole, since a Message-ID cut short would name another
// article or none.
TEST(AppendWord, SeparatesKeepsBelowTheMaximumAndDropsAWordThatDoesNotFit) {
  const std::string full(190, 'x');
  const AppendCase cases[] = {
      {"", "<a@b>", 200, " <a@b>"},          // an empty buffer gets the separator too
      {"<x@y>", "<a@b>", 200, "<x@y> <a@b>"},
      {"<x@y> ", "<a@b>", 200, "<x@y> <a@b>"},  // already ends with one
      {"<x@y>", " <a@b>", 200, "<x@y> <a@b>"},  // the word brings its own
      {"<x@y>", "", 200, "<x@y>"},
      {full.c_str(), "<12345@b.c>", 200, full.c_str()},   // 202 would not fit
      {"abc", "defg", 9, "abc defg"},                      // 8 of 9: fits
      {"abc", "defgh", 9, "abc"},                          // 9 of 9: the terminator's place
  };
  for (const AppendCase& c : cases) {
    std::string buffer = c.buffer;
    appendWord(buffer, c.word, c.maximum, ' ');
    EXPECT_EQ(buffer, c.result) << c.buffer << " + " << c.word;
  }
}

class PrepareHeaderTest : public ReaderFixture {
 protected:
  // The header fields are reached without any object and keep their values between calls, so they
  // are cleared before each test. The news and mail copy addresses differ to show which setting a
  // mode used.
  void SetUp() override {
    makeBase({}, "NewsCC = ncc@h\r\nMailCC = mcc@h\r\nMailBCC = mbcc@h\r\n");
    startReader();
    clearHeaderFields();
  }
};

TEST_F(PrepareHeaderTest, CrossPostProposesTheFirstGroupAsFollowupTo) {
  prepareHeader(settings(), kNewsMode, nullptr, "S", "comp.a, comp.b");
  EXPECT_EQ(headerField(kFollowupToField), "comp.a");
  EXPECT_EQ(headerField(kDistributionField), "world");
  EXPECT_EQ(headerField(kCcField), "ncc@h");
  // A single group gives no Followup-To, and the "comp.a" left by the call before must be cleared,
  // not kept.
  prepareHeader(settings(), kNewsMode, nullptr, "S", "comp.a ");
  EXPECT_EQ(headerField(kFollowupToField), "");
}

TEST_F(PrepareHeaderTest, ReplyTakesReferencesAndDistributionFromTheArticle) {
  // The three values are the article's own References, its Message-ID and its Distribution. With
  // no earlier references the result still starts with the separator that appendWord puts before a
  // word.
  ReplyContext article{"", "<m@h>", "local"};
  prepareHeader(settings(), kNewsMode, &article, "Re: x", "misc.a");
  EXPECT_EQ(headerField(kReferencesField), " <m@h>");
  EXPECT_EQ(headerField(kDistributionField), "local");
  EXPECT_EQ(headerField(kSubjectField), "Re: x");
  // 190 characters, a separator and the 13 of the ID would make 204, so the ID is left out and the
  // older references stay.
  ReplyContext longThread{std::string(190, 'r'), "<12345@h.org>", "world"};
  prepareHeader(settings(), kNewsMode, &longThread, "Re: x", "misc.a");
  EXPECT_EQ(headerField(kReferencesField), std::string(190, 'r'));
}

// Without its CR LF, "Bcc:" cannot start a header line of its own and stays as plain text in the
// value. A tab becomes a space, and other control characters vanish, among them the two-byte C2
// 85; of the escape sequence only "[2J" is left.
TEST_F(PrepareHeaderTest, ControlCharactersOfTheArticleNeverReachTheHeader) {
  // The literal is split after \x7f because the "c" and "a" that follow would be read as more hex
  // digits.
  ReplyContext article{"<a@h>\r\nBcc: victim@x", "<m@h>\x1b[2J", "lo\x7f" "cal"};
  prepareHeader(settings(), kNewsMode, &article, "Re: one\r\nBcc: x@y\ttwo\xc2\x85", "misc.a\n");
  EXPECT_EQ(headerField(kSubjectField), "Re: oneBcc: x@y two");
  EXPECT_EQ(headerField(kToGroups), "misc.a");
  EXPECT_EQ(headerField(kReferencesField), "<a@h>Bcc: victim@x <m@h>[2J");
  EXPECT_EQ(headerField(kDistributionField), "local");
  // Letters beyond ASCII stay.
  prepareHeader(settings(), kMailMode, nullptr, "R\xc3\xa9sum\xc3\xa9", "you@h");
  EXPECT_EQ(headerField(kSubjectField), "R\xc3\xa9sum\xc3\xa9");
}

// Mail mode clears Keywords and References but leaves Distribution as it was. From was empty and
// is filled, while the full name already set is kept.
TEST_F(PrepareHeaderTest, SenderFieldsFilledOnlyWhenEmptyAndMailLeavesNewsFields) {
  setHeaderField(kFullNameField, "Kept Name");
  setHeaderField(kDistributionField, "left");
  setHeaderField(kKeywordsField, "old");
  prepareHeader(settings(), kMailMode, nullptr, "", "you@h");
  EXPECT_EQ(headerField(kFromField), "tester");
  EXPECT_EQ(headerField(kFullNameField), "Kept Name");
  EXPECT_EQ(headerField(kReplyToField), "tester@testnode.example.org");
  EXPECT_EQ(headerField(kCcField), "mcc@h");
  EXPECT_EQ(headerField(kBccField), "mbcc@h");
  EXPECT_EQ(headerField(kDistributionField), "left");
  EXPECT_EQ(headerField(kKeywordsField), "");
  EXPECT_EQ(headerField(kReferencesField), "");
}

TEST_F(PrepareHeaderTest, BareReplyToGetsTheLocalHostWhole) {
  setHeaderField(kReplyToField, "someone");
  completeReplyTo(settings());
  EXPECT_EQ(headerField(kReplyToField), "someone@testnode.example.org");
  // A second call must change nothing: the address has its host by now and must not get another.
  completeReplyTo(settings());
  EXPECT_EQ(headerField(kReplyToField), "someone@testnode.example.org");
  // 60 characters, the "@" and the 20 of the host make 81.
  setHeaderField(kReplyToField, std::string(60, 'u'));
  completeReplyTo(settings());
  // Past the field's 64 characters: an address cut short would reach
  // someone else.
  EXPECT_EQ(headerField(kReplyToField), std::string(60, 'u') + "@testnode.example.org");
}

// The limits on typing do not cut values set by the program: the group list here is 224 characters
// long and comes back whole.
TEST_F(PrepareHeaderTest, FieldsKeepValuesLongerThanWhatMayBeTyped) {
  setHeaderField(kFromField, std::string(30, 'f'));
  EXPECT_EQ(headerField(kFromField), std::string(30, 'f'));
  const std::string groups = "comp.lang.c++.moderated," + std::string(200, 'g');
  prepareHeader(settings(), kNewsMode, nullptr, "", groups);
  EXPECT_EQ(headerField(kToGroups), groups);
}

}  // namespace
}  // namespace tavik::testing
