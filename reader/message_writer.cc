/*
 * Writes a posting as message text: header lines from the header fields and settings, an empty
 * line, then the body. queueMessage makes the ID once with postingMessageId and passes it with the
 * posting time to writeMessage for each entry, so copies for different hosts agree. An empty
 * sender or full name falls back to the user's settings.
 */
#include "reader/message_writer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/header_fields.h"

namespace tavik {

const char kMailerRevision[] = "$Revision: 1.36 $";

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void headerLine(File& out, int index) {
  const std::string& value = headerField(index);
  if (!value.empty()) out.printf("%s %s\n", headerFieldRow(index).label, value.c_str());
}

}  // namespace

std::string postingMessageId(const Settings& settings, int64_t postingTime, long sequence) {
  std::string host = settings.nodeName.value() + "." + settings.domain.value();
  char stamp[48];
  if (sequence >= 0) {
    std::snprintf(stamp, sizeof stamp, "%lld.%ld", static_cast<long long>(postingTime), sequence);
  } else {
    std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(postingTime));
  }
  // For second 1000 the part before the host is "1000.7snx" with sequence 7 and "1000snx" with -1.
  return "<" + std::string(stamp) + "snx@" + host + ">";
}

std::string postingDate(int64_t postingTime) {
  // Zone names in TZ ("Europe/Berlin", "EST5EDT") say nothing a mail
  // parser can use; the offset the C library computes for the instant
  // does, summer time included. Names are spelt out so no locale changes
  // them.
  std::time_t clock = static_cast<std::time_t>(postingTime);
  std::tm local = {};
  tzset();  // TZ may have changed since the last call
  localtime_r(&clock, &local);
  long offset = local.tm_gmtoff / 60;
  // The sign is taken before labs and printed apart from the digits. An offset of -12600 seconds
  // is -210 minutes, which gives "-", 3 hours and 30 minutes: "-0330".
  char sign = offset < 0 ? '-' : '+';
  offset = std::labs(offset);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d  %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                offset / 60, offset % 60);
  return text;
}

bool writeMessage(File& body, File& out, int64_t postingTime, const std::string& messageId,
                  int lineCount, int mode, const Settings& settings) {
  TAVIK_TRACE("writeMessage", "tavpost");
  const std::string& node = settings.nodeName.value();
  const std::string& domain = settings.domain.value();
  const std::string& user = settings.userId.value();
  const std::string& from = headerField(kFromField).empty() ? user : headerField(kFromField);
  const std::string& fullName =
      headerField(kFullNameField).empty() ? settings.name.value() : headerField(kFullNameField);
  out.printf("Path: %s.%s!%s\n", node.c_str(), domain.c_str(), user.c_str());
  out.printf("From: %s@%s.%s (%s)\n", from.c_str(), node.c_str(), domain.c_str(), fullName.c_str());
  headerLine(out, kSubjectField);
  // Fields that are empty get no line at all, as headerLine skips them.
  for (int index : {kReplyToField, kReferencesField, kKeywordsField, kSummaryField}) {
    headerLine(out, index);
  }
  if (isMailMode(mode)) {
    out.printf("To: %s\n", headerField(kToGroups).c_str());
  } else {
    out.printf("Newsgroups: %s\n", headerField(kToGroups).c_str());
    headerLine(out, kDistributionField);
    headerLine(out, kFollowupToField);
  }
  // There is no line for kBccField, so the message text does not show those recipients.
  headerLine(out, kCcField);
  out.printf("Message-ID: %s\n", messageId.c_str());
  out.printf("X-Mailer: tavik %s\n", kMailerRevision);
  out.printf("Date: %s\n", postingDate(postingTime).c_str());
  out.printf("Organization: %s\n", settings.organisation.value().c_str());
  // The second line feed makes the empty line that ends the header; readQueued relies on it to
  // find the body.
  out.printf("Lines: %d\n\n", lineCount);

  // The body may have been read before, for counting or for another host's entry, so it is copied
  // from its start.
  if (!body.seek(0)) return false;
  char buffer[8192];
  for (;;) {
    std::size_t got = body.read(buffer, sizeof buffer);
    if (got == 0) break;
    if (!out.write(buffer, got)) return false;
  }
  // A read that returns 0 may be the end or a failure; the error flag tells them apart.
  return !body.error() && !out.error();
}

}  // namespace tavik
