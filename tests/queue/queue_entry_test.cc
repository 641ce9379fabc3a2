/*
 * Checks the parsing of work files, the search for a message's identifier, the listing of a queue
 * directory and the record of delivered recipients. The delivery test opens one entry number
 * through three QueueEntry objects in turn, so whatever the first marks can reach the others only
 * through the directory.
 */
#include "queue/queue_entry.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

TEST(WorkFile, ParsesHostSenderAndRecipients) {
  WorkFile work;
  ASSERT_TRUE(parseWorkFile("news\r\nme@node.example\r\nmail2news@news\r\nx@news\r\n", &work));
  EXPECT_EQ(work.host, "news");
  EXPECT_EQ(work.sender, "me@node.example");
  EXPECT_EQ(work.recipients, (std::vector<std::string>{"mail2news@news", "x@news"}));
  // Rejected are an empty file, one that ends after the host, an empty host line, and control
  // characters in a recipient or in the sender.
  for (const char* bad : {"", "host only\r\n", "\r\nsender\r\nr\r\n", "h\r\ns\r\nr\x01@x\r\n",
                          "h\r\n-s\x1b\r\nr\r\n"}) {
    EXPECT_FALSE(parseWorkFile(bad, &work)) << bad;
  }
}

TEST(WorkFile, MessageIdComesFromTheHeaderOnly) {
  EXPECT_EQ(messageIdOf("From: a\r\nMessage-ID: <1@x>\r\n\r\nbody"), "<1@x>");
  EXPECT_EQ(messageIdOf("message-id:   <2@x>\n\n"), "<2@x>");
  EXPECT_EQ(messageIdOf("From: a\r\n\r\nMessage-ID: <in body@x>\r\n"), "");
}

TEST(QueueEntries, ListsWorkFilesInNumberOrderOnly) {
  testing::TempDir dir;
  for (const char* name : {"10.wrk", "9.wrk", "2.wrk", "2.txt", "x.wrk", "3.wrk.tmp", "11.txt"}) {
    testing::writeFile(dir.file(name), "");
  }
  // Numbers are compared by value, since as text "10" would come before "2". A text file without
  // its ".wrk", a name that is no number and a ".wrk.tmp" give no entry.
  EXPECT_EQ(queueEntries(dir.path()), (std::vector<std::string>{"2", "9", "10"}));
}

TEST(QueueEntry, DeliveryRecordBelongsToItsMessage) {
  testing::TempDir dir;
  testing::writeFile(dir.file("4.txt"), "Message-ID: <a@x>\r\n\r\nbody\r\n");
  testing::writeFile(dir.file("4.wrk"), "h\r\ns@h\r\none@h\r\ntwo@h\r\n");
  {
    QueueEntry entry(dir.path(), "4");
    std::string why;
    ASSERT_EQ(entry.open(&why), QueueEntry::Open::kReady) << why;
    ASSERT_TRUE(entry.markDelivered({"one@h"}, &why)) << why;
  }
  QueueEntry again(dir.path(), "4");
  std::string why;
  ASSERT_EQ(again.open(&why), QueueEntry::Open::kReady);
  EXPECT_TRUE(again.delivered("one@h"));
  EXPECT_FALSE(again.delivered("two@h"));
  // Another message under the same number (the counter was reset).
  testing::writeFile(dir.file("4.txt"), "Message-ID: <b@x>\r\n\r\nbody\r\n");
  // The record left by the first message names one@h, but the identifier is now <b@x>, so it must
  // not count.
  QueueEntry other(dir.path(), "4");
  ASSERT_EQ(other.open(&why), QueueEntry::Open::kReady);
  EXPECT_FALSE(other.delivered("one@h"));
}

}  // namespace
}  // namespace tavik
