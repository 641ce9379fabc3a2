#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavik {

// An 8-byte fingerprint of a subject: the first sixteen significant
// characters, each reduced to 4 bits, so that spellings differing in case,
// vowels, punctuation or blanks fall together. Byte 0 is the low byte of
// first(), byte 7 the high byte of second().
class HashString {
 public:
  static constexpr std::size_t kBytes = 8;

  HashString() = default;
  explicit HashString(std::string_view text) { compute(text, &subjectCode); }
  HashString(uint32_t first, uint32_t second) : first_(first), second_(second) {}
  virtual ~HashString() = default;
  HashString(const HashString&) = default;
  HashString& operator=(const HashString&) = default;

  // 0 = skip, -1 = stop, 1..16 = significant.
  virtual int mapChar(unsigned char c) const;
  virtual std::unique_ptr<HashString> clone() const { return std::make_unique<HashString>(*this); }

  uint32_t first() const { return first_; }
  uint32_t second() const { return second_; }
  uint64_t key() const { return (static_cast<uint64_t>(second_) << 32) | first_; }
  bool operator==(const HashString& other) const {
    return first_ == other.first_ && second_ == other.second_;
  }

  // Little-endian, first number then second.
  void encode(uint8_t out[kBytes]) const;
  static HashString decode(const uint8_t in[kBytes]);

  // "%lu %lu" form; parseText needs both numbers.
  std::string text() const;
  bool parseText(std::string_view text);

 protected:
  // With the class's mapChar as map: a plain function, called once a
  // character on the unbatcher's path, where a virtual call costs.
  void compute(std::string_view text, int (*map)(unsigned char));
  static int subjectCode(unsigned char c);
  static int identifierCode(unsigned char c);

 private:
  uint32_t first_ = 0;
  uint32_t second_ = 0;
};

// A fingerprint of a message identifier: digits count too, ">" ends it.
class HashId : public HashString {
 public:
  HashId() = default;
  explicit HashId(std::string_view text) { compute(text, &identifierCode); }
  int mapChar(unsigned char c) const override;
  std::unique_ptr<HashString> clone() const override { return std::make_unique<HashId>(*this); }
};

}  // namespace tavik
