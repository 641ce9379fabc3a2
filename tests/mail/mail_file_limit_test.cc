// A mail file never passes 2 GB, where an index record's offset ends: an
// append that would is refused with a message and leaves the file as it
// was. The file is made sparse, so the test writes almost nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "mail/mail_append.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

class RecordingEvents : public SilentMailEvents {
 public:
  void alert(const std::string& text) override { alerts += text + "|"; }
  std::string alerts;
};

TEST(MailFileLimit, AnAppendThatWouldPassTwoGigabytesIsRefused) {
  TempDir dir;
  const std::string folder = dir.file("big.txt");
  writeFile(folder, "From a@b Sun Jan  3 08:00:00 2027\nSubject: first\n\nbody\n");
  const int64_t nearlyFull = kMaxMailFile - 100;
  ASSERT_EQ(::truncate(folder.c_str(), nearlyFull), 0);
  writeFile(dir.file("article"), "Subject: S\nFrom: a@b\n\n" + std::string(200, 'x') + "\n");
  std::unique_ptr<File> source = File::open(dir.file("article"), "rb");
  MailFile mail(folder, dir.file("big"), MailBoundary("From "), false);
  bool checked = false;
  RecordingEvents events;
  const EndTest none = [](std::string_view) { return -1; };
  EXPECT_FALSE(appendMessage(mail, false, source->size(), 0, *source, none, false, &checked, events));
  EXPECT_EQ(events.alerts, "Mail file " + folder + " is full (2 GB)\nNothing was added|");
  std::unique_ptr<File> after = File::open(folder, "rb");
  EXPECT_EQ(after->size(), nearlyFull);
}

// A message that ends past 2 GB cannot be listed: what comes before it is,
// and the alert says why the rest is missing.
TEST(MailFileLimit, IndexingStopsAtTheMessageThatEndsPastTwoGigabytes) {
  TempDir dir;
  const std::string folder = dir.file("big.txt");
  writeFile(folder, "From a@b Sun Jan  3 08:00:00 2027\nSubject: first\n\nbody\n");
  // The first message's body runs on, sparse, to just below the limit.
  ASSERT_EQ(::truncate(folder.c_str(), kMaxMailFile - 60), 0);
  {
    std::unique_ptr<File> append = File::open(folder, "ab");
    ASSERT_TRUE(append);
    ASSERT_TRUE(append->write(std::string("\n\nFrom c@d Sun Jan  3 09:00:00 2027\nSubject: second\n\n") +
                              std::string(100, 'x') + "\n"));
    ASSERT_TRUE(append->close());
  }
  std::unique_ptr<File> mail = File::open(folder, "rb");
  MailFile file(folder, dir.file("big"), MailBoundary("From "), false);
  RecordingEvents events;
  const MailIndexLoad load = loadMailIndex(*mail, file, "big.txt", 1000, events);
  EXPECT_EQ(load.flags.size(), 1u);
  EXPECT_EQ(events.alerts, "big.txt is larger than 2 GB\nLater messages are not listed|");
}

}  // namespace
}  // namespace tavik::testing
