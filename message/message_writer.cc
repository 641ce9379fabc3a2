#include "message/message_writer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/program_info.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "message/charset_conversion.h"
#include "message/header_fields.h"
#include "message/mime_writing.h"

namespace tavik {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Header values go out in RFC 2047 form when they hold more than ASCII.
void headerLine(File& out, int index) {
  const std::string& value = headerField(index);
  if (!value.empty()) out.printf("%s %s\n", headerFieldRow(index).label, encodeHeaderText(value).c_str());
}

bool anyFieldBeyondAscii(const std::string& fullName, const Settings& settings) {
  for (int index = 0; index < kHeaderFieldCount; ++index) {
    if (index != kBccField && hasNonAscii(headerField(index))) return true;
  }
  return hasNonAscii(fullName) || hasNonAscii(settings.organisation.value());
}

}  // namespace

std::string postingMessageId(const Settings& settings, int64_t postingTime, long sequence) {
  std::string host = settings.nodeName.value() + "." + settings.domain.value();
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%lld.%ld.", static_cast<long long>(postingTime), sequence);
  return "<" + std::string(stamp) + settings.userId.value() + "snx@" + host + ">";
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
  // The body is read first: whether it is all ASCII decides the MIME lines.
  if (!body.seek(0)) return false;
  std::string text;
  char buffer[8192];
  for (;;) {
    std::size_t got = body.read(buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
  }
  if (body.error()) return false;
  const bool mime = hasNonAscii(text) || anyFieldBeyondAscii(fullName, settings);
  MimeBody encoded;
  if (mime) encoded = mimeBody(unlabelledToUtf8(text, settings.unlabelledCharset.value()));

  out.printf("Path: %s.%s!%s\n", node.c_str(), domain.c_str(), user.c_str());
  out.printf("From: %s@%s.%s (%s)\n", from.c_str(), node.c_str(), domain.c_str(),
             mime ? encodeComment(fullName).c_str() : fullName.c_str());
  headerLine(out, kSubjectField);
  for (int index : {kReplyToField, kReferencesField, kKeywordsField, kSummaryField}) {
    headerLine(out, index);
  }
  if (isMailMode(mode)) {
    out.printf("To: %s\n", encodeHeaderText(headerField(kToGroups)).c_str());
  } else {
    out.printf("Newsgroups: %s\n", headerField(kToGroups).c_str());
    headerLine(out, kDistributionField);
    headerLine(out, kFollowupToField);
  }
  headerLine(out, kCcField);
  out.printf("Message-ID: %s\n", messageId.c_str());
  out.printf("X-Mailer: tavik %s\n", kSuiteVersion);
  out.printf("Date: %s\n", postingDate(postingTime).c_str());
  out.printf("Organization: %s\n", encodeHeaderText(settings.organisation.value()).c_str());
  // The MIME lines follow the fixed ones, before the empty line.
  out.printf("Lines: %d\n%s\n", lineCount, encoded.headerLines.c_str());
  const std::string& sent = mime ? encoded.body : text;
  return out.write(sent.data(), sent.size()) && !out.error();
}

}  // namespace tavik
