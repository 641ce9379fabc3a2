// The mail fetch against a server that misbehaves: over-long lines, absurd
// literals, stalls, a trickle, a connection lost in mid-fetch, forged text.
// Nothing hangs, nothing raw reaches the log, and only whole messages
// count as delivered.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <thread>

#include "link/link_log.h"
#include "link/mail_config.h"
#include "link/mail_fetcher.h"
#include "tests/link/fake_mail_server.h"
#include "tests/link/mail_site.h"
#include "tests/support/temp_dir.h"
#include "tests/support/line_ends.h"

namespace tavik::testing {
namespace {

std::string fetchItem(int uid, const std::string& message) {
  // The count in braces is taken after the line ends are changed, so it fits the bytes sent. The
  // same number serves as sequence number and UID.
  std::string wire = crlf(message);
  return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " BODY[] {" +
         std::to_string(wire.size()) + "}\r\n" + wire + ")\r\n";
}

using BodyAnswer = std::function<bool(const std::string& tag, const FakeMailServer::Send& send)>;

// An IMAP server with messages 1 to 3 whose answer to the body fetch is
// the case's.
FakeMailServer::Script imapScript(const BodyAnswer& bodies, const std::string& capabilities = "IMAP4rev1 AUTH=PLAIN",
                                  const std::string& selectAnswer = "") {
  // Captures by value, since the script is called from the server's thread long after the
  // arguments of imapScript are gone. A null bodies will do for a test whose client stops before
  // the body fetch; calling it would throw.
  return [=](const std::string& command, const FakeMailServer::Send& send) {
    std::string tag = imapTag(command);
    std::string verb = command.substr(tag.size() + 1);
    if (verb == "CAPABILITY") return send("* CAPABILITY " + capabilities + "\r\n" + tag + " OK done\r\n");
    if (verb.rfind("AUTHENTICATE", 0) == 0 || verb.rfind("LOGIN", 0) == 0) return send(tag + " OK in\r\n");
    if (verb.rfind("SELECT", 0) == 0 || verb.rfind("EXAMINE", 0) == 0) {
      // A given answer replaces the whole reply, so a test can refuse the folder with a text of
      // its own.
      if (!selectAnswer.empty()) return send(tag + " " + selectAnswer + "\r\n");
      return send("* 3 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK selected\r\n");
    }
    // The third entry has its UID behind the size: the items of a FETCH answer may come in either
    // order, and the client must find the UID in both.
    if (verb == "UID FETCH 1:* (UID)") {
      return send("* 1 FETCH (UID 1 RFC822.SIZE 200)\r\n* 2 FETCH (UID 2 RFC822.SIZE 200)\r\n"
                  "* 3 FETCH (RFC822.SIZE 200 UID 3)\r\n" + tag + " OK listed\r\n");
    }
    if (verb.find("BODY.PEEK[]") != std::string::npos) return bodies(tag, send);
    if (verb == "LOGOUT") return send("* BYE bye\r\n" + tag + " OK out\r\n") && false;
    return send(tag + " BAD what\r\n");
  };
}

// Holds copies of the log and the messages, because the directory they come from is removed when
// fetchFrom returns.
struct Fetch {
  bool ok = false;
  std::string log;
  std::vector<std::string> delivered;
};

Fetch fetchFrom(int port, const std::function<void(MailConfig&)>& tweak = nullptr) {
  TempDir dir;
  MailConfig config;
  config.server = "127.0.0.1";
  config.port = port;
  config.tls = MailTls::kNone;
  config.authFile = writeNetrc(dir.file("netrc"), "127.0.0.1", "alice", "secret");
  config.mailbox = dir.file("mbox");
  config.baseDir = dir.path();
  // Runs last, so a test can override anything set above, the paths included. The log stays in
  // this function's directory whatever the test changes.
  if (tweak) tweak(config);
  Fetch result;
  {
    LinkLog log(dir.file("tavlink.log"));
    result.ok = MailFetcher(config, log, false).run();
  }
  result.log = readFile(dir.file("tavlink.log"));
  // A run that delivered nothing may leave no mailbox at all; that counts as an empty list.
  if (fileExists(config.mailbox)) result.delivered = mboxMessages(readFile(config.mailbox));
  return result;
}

struct HostileCase {
  const char* name;
  BodyAnswer bodies;
  const char* error;
  // Counts from message 1 upwards without gaps, as the test compares entry i with testMessage(i +
  // 1).
  std::size_t delivered;  // messages whole in the mailbox
};

class MailFetchHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(MailFetchHostile, GivesUpCleanly) {
  const HostileCase& c = GetParam();
  FakeMailServer server("* OK fake\r\n", imapScript(c.bodies));
  auto started = std::chrono::steady_clock::now();
  Fetch fetch = fetchFrom(server.port(), [](MailConfig& config) {
    // One second for each limit keeps the slow cases short. The bound of 10 seconds is well below
    // the 30 the fake server itself waits, so a client that hangs until the server tires fails the
    // test.
    config.idleSeconds = 1;
    config.slowSeconds = 1;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(fetch.ok);
  EXPECT_NE(fetch.log.find(c.error), std::string::npos) << fetch.log;
  ASSERT_EQ(fetch.delivered.size(), c.delivered);
  for (std::size_t i = 0; i < c.delivered; ++i) {
    EXPECT_EQ(fetch.delivered[i], asStored(testMessage(static_cast<int>(i) + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MailFetchHostile,
    ::testing::Values(
        HostileCase{"OverLongLine",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      // These 204800 bytes hold no line end, so the client has to stop at a limit
                      // of its own and not go on collecting.
                      send(std::string(200 * 1024, 'x'));
                      return false;
                    },
                    "sent an over-long line", 0},
        HostileCase{"LiteralOfTwentyDigits",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      // The number is beyond 64 bits (the largest is 18446744073709551615), so
                      // reading it must notice the overflow and not wrap to some plausible size.
                      send("* 1 FETCH (UID 1 BODY[] {99999999999999999999}\r\n");
                      return false;
                    },
                    "impossible literal", 0},
        HostileCase{"LiteralPastTheMailboxLimit",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      // This size fits in 64 bits but is past the 2147483647 bytes a mailbox may
                      // reach. It must be refused on sight, while message 1, which came whole
                      // before it, still counts.
                      send(fetchItem(1, testMessage(1)) + "* 2 FETCH (UID 2 BODY[] {3000000000}\r\nabc");
                      return false;
                    },
                    "impossible literal", 1},
        HostileCase{"LiteralThatLies",
                    [](const std::string& tag, const FakeMailServer::Send& send) {
                      // Says 10 bytes, sends a whole message: the rest is no FETCH.
                      send("* 1 FETCH (UID 1 BODY[] {10}\r\n" + crlf(testMessage(1)) + ")\r\n" + tag + " OK\r\n");
                      return false;
                    },
                    "malformed", 0},
        HostileCase{"Stall",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      send(fetchItem(1, testMessage(1)));
                      // The connection stays open and silent for longer than the client's one
                      // second, so its own time limit must end the fetch, not a hang-up. Message 1
                      // was complete and is kept.
                      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                      return false;
                    },
                    "Server 127.0.0.1 too slow - given up", 1},
        HostileCase{"Trickle",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      send("* 1 FETCH (UID 1 BODY[] {5000}\r\n");
                      // A byte every 100 ms means the line is not silent for a full second, so the
                      // idle limit alone would not catch it. About 25 of the 5000 bytes are sent
                      // in 2.5 seconds, and the limit on slow progress has to act. The loop ends
                      // early once send reports that the client has gone.
                      for (int i = 0; i < 25 && send("x"); ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      }
                      return false;
                    },
                    "Server 127.0.0.1 too slow - given up", 0},
        HostileCase{"LostInMidFetch",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      std::string third = fetchItem(3, testMessage(3));
                      // The 60 bytes take in the header line of message 3 and the start of its
                      // body. Messages 1 and 2 are whole and count; the fragment must not reach
                      // the mailbox.
                      send(fetchItem(1, testMessage(1)) + fetchItem(2, testMessage(2)) + third.substr(0, 60));
                      return false;
                    },
                    "Server 127.0.0.1 closed the connection", 2},
        HostileCase{"BodyWithoutUid",
                    [](const std::string&, const FakeMailServer::Send& send) {
                      // The body is complete and its size is right, but without a UID it cannot be
                      // recorded as delivered, so it must not be stored either.
                      std::string wire = crlf(testMessage(1));
                      send("* 1 FETCH (BODY[] {" + std::to_string(wire.size()) + "}\r\n" + wire + ")\r\n");
                      return false;
                    },
                    "without its UID", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailFetchHostile, ServerTextIsEscaped) {
  // The literal is split after \x9b because a hex escape takes in all the hex digits that follow,
  // and "31" would become part of it. The bytes c2 9b are the UTF-8 form of a control character
  // that starts terminal sequences just as ESC [ does, so escaping the ASCII controls alone is not
  // enough.
  FakeMailServer server("* OK fake\r\n",
                        imapScript(nullptr, "IMAP4rev1 AUTH=PLAIN", "NO \x1b[2J\x1b]0;owned\x07 \xc2\x9b" "31m gone"));
  Fetch fetch = fetchFrom(server.port());
  EXPECT_FALSE(fetch.ok);
  EXPECT_NE(fetch.log.find("\\x1b[2J"), std::string::npos) << fetch.log;
  EXPECT_EQ(fetch.log.find('\x1b'), std::string::npos);
  EXPECT_EQ(fetch.log.find('\x07'), std::string::npos);
  EXPECT_EQ(fetch.log.find("\xc2\x9b"), std::string::npos);
}

TEST(MailFetchHostile, NoStartTlsMeansNoLogin) {
  FakeMailServer server("* OK fake\r\n", imapScript(nullptr, "IMAP4rev1 AUTH=PLAIN"));
  // The script would accept a login, so it is the client's own refusal that keeps the password
  // from going out in clear. The command list is read after the run is over.
  Fetch fetch = fetchFrom(server.port(), [](MailConfig& config) { config.tls = MailTls::kStartTls; });
  EXPECT_FALSE(fetch.ok);
  EXPECT_NE(fetch.log.find("Server 127.0.0.1 offers no STARTTLS - not logging in"), std::string::npos) << fetch.log;
  for (const std::string& command : server.commands()) {
    EXPECT_EQ(command.find("LOGIN"), std::string::npos) << command;
    EXPECT_EQ(command.find("AUTHENTICATE"), std::string::npos) << command;
  }
}

// With SASL-IR the credentials travel on the AUTHENTICATE line itself. Without AUTH=PLAIN the
// client falls back to LOGIN, where a quote and a backslash in the password need a backslash
// before them. LOGINDISABLED without AUTH=PLAIN leaves no way in, and no login command may be
// sent.
TEST(MailFetchHostile, LoginAsTheServerOffersIt) {
  struct Case {
    const char* capabilities;
    const char* sent;     // the login command, without its tag; empty: none
    const char* refusal;  // empty: the login goes through
  } cases[] = {
      {"IMAP4rev1 AUTH=PLAIN SASL-IR", "AUTHENTICATE PLAIN AGFsaWNlAHMzYSJiXGM=", ""},
      {"IMAP4rev1", R"(LOGIN "alice" "s3a\"b\\c")", ""},
      {"IMAP4rev1 LOGINDISABLED", "", "takes no login in clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capabilities);
    FakeMailServer server("* OK fake\r\n",
                          imapScript([](const std::string& tag, const FakeMailServer::Send& send) {
                            // Ends the body fetch without sending any message; the run still
                            // counts as a success, which is enough for a test of the login.
                            return send(tag + " OK\r\n");
                          }, c.capabilities));
    // The netrc file is written here because the tweak cannot see the directory fetchFrom makes.
    // It has to outlast the run, so it is declared before it.
    TempDir dir;
    Fetch fetch = fetchFrom(server.port(), [&](MailConfig& config) {
      config.authFile = writeNetrc(dir.file("netrc"), "127.0.0.1", "alice", R"(s3a"b\c)");
    });
    std::string login;
    for (const std::string& command : server.commands()) {
      // For a command without a space find gives npos, and npos + 1 wraps to 0, so the whole line
      // is taken.
      std::string verb = command.substr(command.find(' ') + 1);
      if (verb.rfind("LOGIN", 0) == 0 || verb.rfind("AUTHENTICATE", 0) == 0) login = verb;
    }
    EXPECT_EQ(login, c.sent);
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(fetch.ok) << fetch.log;
    } else {
      EXPECT_FALSE(fetch.ok);
      EXPECT_NE(fetch.log.find(c.refusal), std::string::npos) << fetch.log;
    }
    // Looks for the start of the password, before the characters that get escaped, so a quoted
    // form in the log is found as well.
    EXPECT_EQ(fetch.log.find("s3a"), std::string::npos) << "the password is logged";
  }
}

TEST(MailFetchHostile, TheRestIsFetchedByTheNextRunOnly) {
  // Whole messages of a broken run count; the next run takes the rest.
  TempDir dir;
  // Both runs share this mailbox and base directory, so what the first run records is there for
  // the second. The log and the netrc file are still made anew by each fetchFrom.
  auto configure = [&](MailConfig& config) {
    config.mailbox = dir.file("mbox");
    config.baseDir = dir.path();
  };
  {
    FakeMailServer server("* OK fake\r\n", imapScript([](const std::string&, const FakeMailServer::Send& send) {
                            // Message 2 promises 500 bytes and gets 3 before the hang-up, so
                            // message 1 alone counts.
                            send(fetchItem(1, testMessage(1)) + "* 2 FETCH (UID 2 BODY[] {500}\r\nabc");
                            return false;
                          }));
    EXPECT_FALSE(fetchFrom(server.port(), configure).ok);
  }
  std::vector<std::string> asked;
  FakeMailServer server("* OK fake\r\n", imapScript([&](const std::string& tag, const FakeMailServer::Send& send) {
                          return send(fetchItem(2, testMessage(2)) + fetchItem(3, testMessage(3)) + tag + " OK\r\n");
                        }));
  Fetch fetch = fetchFrom(server.port(), configure);
  EXPECT_TRUE(fetch.ok) << fetch.log;
  bool askedForTwoAndThree = false;
  for (const std::string& command : server.commands()) {
    if (command.find("BODY.PEEK[]") != std::string::npos) {
      // Assigned, not accumulated: if there were several body fetches, the last one decides. The
      // range 2:3 shows that message 1 is not asked for again.
      askedForTwoAndThree = command.find("UID FETCH 2:3 ") != std::string::npos;
    }
  }
  EXPECT_TRUE(askedForTwoAndThree);
  // One message from the broken run and two from this one; a repeated delivery of message 1 would
  // make it four.
  ASSERT_EQ(fetch.delivered.size(), 3u);
  EXPECT_EQ(fetch.delivered[2], asStored(testMessage(3)));
}

// A POP3 server with two messages whose answers to RETR are the case's.
FakeMailServer::Script pop3Script(const std::function<bool(const FakeMailServer::Send&)>& retr,
                                  const std::string& uidl = "1 aaa\r\n2 bbb\r\n") {
  // The script is kept in a std::function, which may be copied, and a lambda that captures by
  // value cannot change its captures. The shared pointer gives all copies one counter.
  auto retrieved = std::make_shared<int>(0);
  return [=](const std::string& command, const FakeMailServer::Send& send) {
    if (command == "CAPA") return send("+OK\r\nUSER\r\nUIDL\r\n.\r\n");
    if (command.rfind("USER", 0) == 0 || command.rfind("PASS", 0) == 0) return send("+OK\r\n");
    if (command == "UIDL") return send("+OK\r\n" + uidl + ".\r\n");
    if (command == "LIST") return send("+OK\r\n1 100\r\n2 100\r\n.\r\n");
    // The first RETR gets the case's answer; a second one gets none and the server hangs up, so a
    // run that comes this far still fails.
    if (command.rfind("RETR", 0) == 0) return ++*retrieved == 1 ? retr(send) : false;
    if (command == "QUIT") return send("+OK bye\r\n") && false;
    return send("-ERR what\r\n");
  };
}

struct Pop3Case {
  const char* name;
  std::function<bool(const FakeMailServer::Send&)> retr;
  std::string uidl;
  const char* error;  // empty: the fetch succeeds
  std::string first;  // what the first message becomes, when it is delivered
};

class MailFetchHostilePop3 : public ::testing::TestWithParam<Pop3Case> {};

TEST_P(MailFetchHostilePop3, Answers) {
  const Pop3Case& c = GetParam();
  // An empty uidl stands for the usual two messages. The cases with a malformed UIDL answer pass a
  // null retr, as the client must give up before it sends a RETR.
  FakeMailServer server("+OK fake\r\n", pop3Script(c.retr, c.uidl.empty() ? "1 aaa\r\n2 bbb\r\n" : c.uidl));
  Fetch fetch = fetchFrom(server.port(), [](MailConfig& config) {
    config.protocol = MailProtocol::kPop3;
    config.idleSeconds = 1;
    config.slowSeconds = 1;
  });
  EXPECT_FALSE(fetch.ok);
  EXPECT_NE(fetch.log.find(c.error), std::string::npos) << fetch.log;
  // An empty first means that nothing at all may be delivered, not that an empty message is
  // expected.
  if (c.first.empty()) {
    EXPECT_TRUE(fetch.delivered.empty());
  } else {
    ASSERT_FALSE(fetch.delivered.empty());
    EXPECT_EQ(fetch.delivered[0], c.first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pop3, MailFetchHostilePop3,
    ::testing::Values(
        Pop3Case{"DotUnstuffedThenLost",
                 [](const FakeMailServer::Send& send) {
                   // The pieces break at the awkward places: between the two dots and their text,
                   // and inside the closing dot, CR, LF. Put together, the line "..dot" loses one
                   // dot and becomes ".dot", the lone "." ends the message, and "more" after it
                   // must not be taken into it.
                   for (const char* piece : {"+OK\r\nFrom: a@x.example\r\n\r\n..", "dot\r\n.", "\r", "\nmore"}) {
                     send(piece);
                     // The pause makes it likely that the client gets each piece in a read of its
                     // own.
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                   }
                   return false;
                 },
                 // The server hangs up on the next RETR: closed, or reset.
                 "", "127.0.0.1", "From: a@x.example\n\n.dot\n"},
        Pop3Case{"UidlWithControlCharacters", nullptr, "1 a\x1b[2Jb\r\n", "malformed UIDL", ""},
        Pop3Case{"UidlTooLong", nullptr, "1 " + std::string(100, 'u') + "\r\n", "malformed UIDL", ""},
        Pop3Case{"MessageNumberOutOfRange", nullptr, "99999999999999999999 aaa\r\n", "malformed UIDL", ""},
        Pop3Case{"OverLongStatusLine",
                 [](const FakeMailServer::Send& send) {
                   // The status line has no end, so the client's limit on line length must stop
                   // it.
                   send("+OK " + std::string(100000, 'x'));
                   return false;
                 },
                 "", "over-long line", ""},
        Pop3Case{"StallInRetr",
                 [](const FakeMailServer::Send& send) {
                   send("+OK\r\nFrom: a@x.example\r\n");
                   // The message breaks off after its first header line and the silence outlasts
                   // the idle second, so the part received must be dropped.
                   std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                   return false;
                 },
                 "", "Server 127.0.0.1 too slow - given up", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::testing
