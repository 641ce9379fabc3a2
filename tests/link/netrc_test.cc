/*
 * Checks how credentials are looked up, first in netrc text and then in a file on disk. The text
 * cases run through one parameterized test that expects either a login and password or no entry at
 * all. The file test adds the permission check, which has to pass before any credentials are
 * handed out, and separates a refused file from a missing one.
 */
#include "link/netrc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

struct NetrcCase {
  const char* text;
  const char* host;
  const char* login;  // nullptr: no credentials
  const char* password;
};

class ParseNetrc : public ::testing::TestWithParam<NetrcCase> {};

TEST_P(ParseNetrc, FindsTheEntryOfTheHost) {
  const NetrcCase& c = GetParam();
  std::optional<Credentials> found = parseNetrc(c.text, c.host);
  // A null login stands for "no entry found", which differs from an entry with empty fields:
  // "machine b login" breaks off early yet still yields credentials, both strings empty.
  if (c.login == nullptr) {
    EXPECT_FALSE(found);
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->login, c.login);
  EXPECT_EQ(found->password, c.password);
}

// Host names match without regard to case, the first of two entries for a host wins, and "default"
// serves a host that no machine line names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNetrc,
    ::testing::Values(
        NetrcCase{"machine news.example login me password pw\n", "news.example", "me", "pw"},
        NetrcCase{"machine NEWS.Example login me password pw", "news.example", "me", "pw"},
        NetrcCase{"machine a login x password y\nmachine b\n  login me\n  password pw\n", "b",
                  "me", "pw"},
        NetrcCase{"machine a login x password y\n", "b", nullptr, nullptr},
        NetrcCase{"machine a login x password y\ndefault login any password d\n", "b", "any",
                  "d"},
        NetrcCase{"machine b login first password 1\nmachine b login second password 2\n", "b",
                  "first", "1"},
        NetrcCase{"machine b login me password \"two words\"\n", "b", "me", "two words"},
        // A macro body is not a place to look for entries.
        NetrcCase{"macdef init\nmachine b login bad password bad\n\nmachine b login me password pw\n",
                  "b", "me", "pw"},
        NetrcCase{"machine b login", "b", "", ""},
        NetrcCase{"", "b", nullptr, nullptr}));

TEST(ReadNetrc, RefusesAFileOthersMayReadAndTakesAPrivateOne) {
  testing::TempDir dir;
  std::string path = dir.file("netrc");
  testing::writeFile(path, "machine h login me password pw\n");
  // Each mode adds group or other access to 0600: 0640 and 0604 let one of them read, 0620 and
  // 0602 let one of them write, and 0644 lets both read. Write access alone is enough for refusal.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602}) {
    chmod(path.c_str(), mode);
    NetrcResult result = readNetrc(path, "h");
    EXPECT_FALSE(result.ok) << std::oct << mode;
    EXPECT_FALSE(result.credentials);
    EXPECT_NE(result.error.find("refused"), std::string::npos);
  }
  chmod(path.c_str(), 0600);
  NetrcResult result = readNetrc(path, "h");
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_TRUE(result.credentials);
  EXPECT_EQ(result.credentials->password, "pw");

  // A missing file counts as success without credentials, so a site that needs no login needs no
  // netrc.
  NetrcResult missing = readNetrc(dir.file("none"), "h");
  EXPECT_TRUE(missing.ok) << "no file: no credentials, no error";
  EXPECT_FALSE(missing.credentials);
}

}  // namespace
}  // namespace tavik
