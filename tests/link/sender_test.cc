/*
 * Checks which addresses count as the news gateway for each form of server name, and how a
 * sendmail setting is cut into arguments.
 */
#include "link/sender.h"

#include <gtest/gtest.h>

#include "link/link_config.h"

namespace tavik {
namespace {

TEST(GatewayAddress, FollowsTheServerNameForm) {
  struct Case {
    const char* address;
    const char* serverName;
    bool gateway;
  };
  // The host must be news in any case of letters. A plain server name must match the part before
  // the @; with "-" or "." that part may be a group name, but not empty.
  for (const Case& c : std::initializer_list<Case>{
           {"mail2news@news", "mail2news", true},
           {"MAIL2NEWS@News", "mail2news", true},
           {"friend@news", "mail2news", false},
           {"mail2news@other", "mail2news", false},
           {"comp-lang-c@news", "-", true},
           {"comp.lang.c@NEWS", ".", true},
           {"someone@elsewhere", "-", false},
           {"@news", "-", false},
           {"news", "-", false},
       }) {
    EXPECT_EQ(isGatewayAddress(c.address, c.serverName, "news"), c.gateway)
        << c.address << " with " << c.serverName;
  }
}

TEST(SendmailCommand, IsSplitAtBlanksWithoutAnyQuoting) {
  EXPECT_EQ(splitCommand("  /usr/sbin/sendmail  -oi\t-X'a b'"),
            (std::vector<std::string>{"/usr/sbin/sendmail", "-oi", "-X'a", "b'"}));
  // A semicolon is an ordinary character and stays in its word.
  EXPECT_EQ(splitCommand("prog;rm -rf x"), (std::vector<std::string>{"prog;rm", "-rf", "x"}));
  EXPECT_TRUE(splitCommand("   ").empty());
}

}  // namespace
}  // namespace tavik
