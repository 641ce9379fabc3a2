#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// A matcher for one header or batch keyword ("Subject:", "#! rnews"). When a
// line begins with the keyword (ignoring case) the matcher keeps what its kind
// needs: nothing, the value, its file position, or both.
class ParseLine {
 public:
  enum Flag : uint16_t {
    kFound = 1,
    kWholeLine = 2,  // the value is the whole line, keyword included
    kSkipRe = 4,     // one leading "Re:" is stepped over; clears kWholeLine
  };

  explicit ParseLine(std::string keyword, uint16_t flags = 0);
  virtual ~ParseLine() = default;

  virtual bool compare(std::string_view line) const;
  // valueOffset is the distance of value from the start of the line.
  virtual bool store(std::string_view value, std::size_t valueOffset);

  bool matchLine(std::string_view line);
  // A cheap first test before matchLine: the line's first character is the
  // keyword's, ignoring ASCII case.
  bool mayMatch(std::string_view line) const {
    return keywordLength_ == 0 || (!line.empty() && (line[0] | 0x20) == firstFolded_);
  }
  bool found() const { return (flags_ & kFound) != 0; }
  void reset() { flags_ &= static_cast<uint16_t>(~kFound); }
  const std::string& keyword() const { return keyword_; }
  uint16_t flags() const { return flags_; }

 private:
  std::string keyword_;
  uint16_t keywordLength_;
  uint16_t flags_;
  char firstFolded_;
};

using ParseLineList = std::vector<ParseLine*>;

void resetAll(const ParseLineList& list);
// Offers line to every matcher in order; returns the last one that matched, or
// the first when stopAtFirst is set; nullptr when none did.
ParseLine* matchAll(const ParseLineList& list, bool stopAtFirst, std::string_view line);

// Keeps a view of the value in the caller's line buffer, valid until the
// buffer changes.
class CharPtrParseLine : public ParseLine {
 public:
  using ParseLine::ParseLine;
  bool store(std::string_view value, std::size_t valueOffset) override;
  std::string_view value() const { return value_; }

 private:
  std::string_view value_;
};

// Keeps a copy of at most size characters of the value, without its line end.
class StringParseLine : public ParseLine {
 public:
  StringParseLine(std::string keyword, std::size_t size, uint16_t flags = 0);
  bool store(std::string_view value, std::size_t valueOffset) override;
  const std::string& value() const { return value_; }

 protected:
  void storeValue(std::string_view value);

 private:
  std::size_t size_;
  std::string value_;
};

// Keeps the file position of the value: the caller's current line start
// (which must outlive the matcher) plus the value's distance into the line.
class PosParseLine : public ParseLine {
 public:
  PosParseLine(std::string keyword, const int64_t& lineStart, uint16_t flags = 0);
  bool store(std::string_view value, std::size_t valueOffset) override;
  int64_t position() const { return position_; }

 protected:
  void storePosition(std::size_t valueOffset) { position_ = lineStart_ + static_cast<int64_t>(valueOffset); }

 private:
  const int64_t& lineStart_;
  int64_t position_ = 0;
};

class StringPosParseLine : public StringParseLine {
 public:
  StringPosParseLine(std::string keyword, std::size_t size, const int64_t& lineStart,
                     uint16_t flags = 0);
  bool store(std::string_view value, std::size_t valueOffset) override;
  int64_t position() const { return position_; }

 private:
  const int64_t& lineStart_;
  int64_t position_ = 0;
};

// Case-insensitive test that text begins with prefix.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace tavik
