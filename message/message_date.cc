/*
 * Turns the date text of a message into seconds since 1970-01-01 00:00 UTC. parseMessageDate reads
 * the parts strictly from left to right through a Scanner: an optional day name, day, month, year,
 * time and zone. A missing or out-of-range part before the zone yields nullopt, while the zone may
 * be absent. daysFromCivil then does the calendar arithmetic without the C library's time zone
 * state.
 */
#include "message/message_date.h"

#include <cctype>
#include <cstring>

namespace tavik {
namespace {

// A cursor that only moves forward. Numbers, words and peek pass over blanks and commas first;
// take does not, so a colon must directly follow the hour.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == ',')) ++at_;
  }
  // Stops after maxDigits even if more digits follow. The callers' limit of 4 keeps the value far
  // from int overflow, and *value is 0 when no digit is found.
  bool number(int maxDigits, int* value) {
    skipBlanks();
    int digits = 0;
    *value = 0;
    while (at_ < text_.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      *value = *value * 10 + (text_[at_++] - '0');
      ++digits;
    }
    return digits > 0;
  }
  std::string_view word() {
    skipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  char peek() {
    skipBlanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool sameNoCase(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int monthOf(std::string_view name) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only the first three letters count, so "Sep", "Sept" and "September" all give 9.
  if (name.size() < 3) return -1;
  for (int m = 0; m < 12; ++m) {
    if (sameNoCase(name.substr(0, 3), kMonths[m])) return m + 1;
  }
  return -1;
}

// Minutes east of UTC for a zone name; 0 for an unknown one.
int zoneMinutes(std::string_view name) {
  struct Zone {
    const char* name;
    int hours;
  };
  static const Zone kZones[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const Zone& zone : kZones) {
    if (sameNoCase(name, zone.name)) return zone.hours * 60;
  }
  return 0;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // January and February count as months of the year before, so a year starts in March and the
  // leap day falls at its end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March to July have 153 days, a pattern that repeats; the division gives the days before the
  // month, 0 for March and 31 for April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2000-03-01 era is 5 and doe 0, which gives 11017.
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<int64_t> parseMessageDate(std::string_view value) {
  Scanner scan(value);
  if (std::isalpha(static_cast<unsigned char>(scan.peek()))) scan.word();  // the day's name
  int day, year, hour, minute, second = 0;
  if (!scan.number(2, &day)) return std::nullopt;
  const int month = monthOf(scan.word());
  if (month < 0 || !scan.number(4, &year) || !scan.number(2, &hour) || !scan.take(':') ||
      !scan.number(2, &minute)) {
    return std::nullopt;
  }
  // Seconds may be left out, but a second colon must have digits after it.
  if (scan.take(':') && !scan.number(2, &second)) return std::nullopt;
  // Two-digit years from 50 up fall in the 1900s: 98 is 1998, 26 is 2026.
  if (year < 100) year += year >= 50 ? 1900 : 2000;
  // A second of 60 is allowed for leap seconds. No lower bounds are needed for the time, since
  // number reads no sign.
  if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  int offset = 0;
  const char sign = scan.peek();
  if (sign == '+' || sign == '-') {
    scan.take(sign);
    int zone;
    // "-0530" reads as 530, which is 5 * 60 + 30 = 330 minutes, negated to -330.
    if (scan.number(4, &zone)) offset = (zone / 100 * 60 + zone % 100) * (sign == '-' ? -1 : 1);
  } else {
    offset = zoneMinutes(scan.word());
  }
  // Zones east of UTC are ahead of it, so the offset is subtracted: 12:00 +0200 is 10:00 UTC. The
  // 64-bit day count makes the whole sum 64-bit, which dates after 2038 need.
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset * 60;
}

}  // namespace tavik
