#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

class File;
class IniItem;

// Items in construction order. Settings reads and writes tavik.ini through
// the process-wide item registry; a few items (the home directory) live in
// private lists instead.
using IniItemList = std::vector<IniItem*>;
IniItemList& itemRegistry();

// One configuration item of tavik.ini. The item appends itself to the list it
// is given (the item registry when none is) and takes itself out again when
// destroyed; the list must outlive it.
class IniItem {
 public:
  enum State : int16_t { kNotSet = 0, kSet = 1, kRejected = 2 };

  explicit IniItem(std::string key, IniItemList* list = nullptr);
  virtual ~IniItem();
  IniItem(const IniItem&) = delete;
  IniItem& operator=(const IniItem&) = delete;

  virtual bool assign(std::string_view text) = 0;
  virtual std::string valueText() const = 0;
  // One line "key = value"; marks the item written (state 1).
  virtual bool write(File& file);
  virtual bool validate(std::string_view text) = 0;

  // validate and assign; on failure an unset item becomes rejected while a
  // set item keeps its state and old value.
  bool set(std::string_view text);
  // Sets the item from the environment variable named by the upper-cased key.
  bool readEnvironment();

  const std::string& key() const { return key_; }
  int16_t state() const { return state_; }
  void setState(int16_t state) { state_ = state; }

  // A required item with an empty value in tavik.ini counts as missing.
  bool required() const { return required_; }
  void setRequired(bool required) { required_ = required; }

 private:
  std::string key_;
  int16_t state_ = kNotSet;
  bool required_ = false;
  IniItemList* list_;
};

// Named in lower case like the file's own kinds: a signed 16-bit number.
class intIniItem : public IniItem {
 public:
  intIniItem(std::string key, int16_t value, IniItemList* list = nullptr)
      : IniItem(std::move(key), list), value_(value) {}
  bool assign(std::string_view text) override;
  std::string valueText() const override;
  bool validate(std::string_view text) override;
  int16_t value() const { return value_; }

 private:
  int16_t value_;
};

// Text of at most maxLength characters; longer text is cut silently.
class StringIniItem : public IniItem {
 public:
  StringIniItem(std::string key, std::size_t maxLength, std::string_view value,
                IniItemList* list = nullptr);
  bool assign(std::string_view text) override;
  std::string valueText() const override { return value_; }
  bool validate(std::string_view) override { return true; }
  const std::string& value() const { return value_; }
  std::size_t maxLength() const { return maxLength_; }

 protected:
  void store(std::string_view text);

 private:
  std::size_t maxLength_;
  std::string value_;
};

// A directory, kept normalised: "/" separators and a trailing "/". A value
// is accepted only when it names a directory that exists.
class DirIniItem : public StringIniItem {
 public:
  // Longest directory value kept; DOS allowed 64, POSIX paths need more.
  static constexpr std::size_t kMaxPath = 255;

  DirIniItem(std::string key, std::string_view value, IniItemList* list = nullptr)
      : StringIniItem(std::move(key), kMaxPath + 1, value, list), defaultText_(value) {}
  // The default as built, before any derivation.
  const std::string& defaultText() const { return defaultText_; }
  bool assign(std::string_view text) override;
  bool validate(std::string_view text) override;
  // The user's own text while it is rejected, so that saving keeps it.
  std::string valueText() const override;

  // A value from tavik.ini that names no directory: kept (and written back)
  // with the system's reason until a good value is set, and reported by
  // Settings::validate instead of being replaced by a default.
  void keepRejected(std::string_view text);
  bool hasRejectedValue() const { return !rejectedText_.empty(); }
  // A default that could not be derived is written back empty ("not
  // given"), so the next run derives it again instead of taking the raw
  // default for the user's value.
  void markNotDerived() { notDerived_ = true; }
  const std::string& rejectedText() const { return rejectedText_; }
  const std::string& rejectedReason() const { return rejectedReason_; }

  // value + first + second: how every file name of the news base is built.
  std::string path(std::string_view first = {}, std::string_view second = {}) const;

 private:
  std::string defaultText_;
  std::string rejectedText_;
  std::string rejectedReason_;
  bool notDerived_ = false;
};

// Normalises a directory value; false when it names no directory.
bool normaliseDirectory(std::string_view text, std::string* normalised);

// Eight attribute bytes owned by the display code, as "%d %d %d %d %d %d %d %d".
class ColorSetRefIniItem : public IniItem {
 public:
  ColorSetRefIniItem(std::string key, uint8_t (&colors)[8], IniItemList* list = nullptr)
      : IniItem(std::move(key), list), colors_(colors) {}
  bool assign(std::string_view text) override;
  std::string valueText() const override;
  bool validate(std::string_view) override { return true; }

 private:
  uint8_t (&colors_)[8];
};

// Splits a tavik.ini line into key and value: not a comment, contains "=",
// key without trailing white space, value without leading white space and
// without its line end. False for lines that name no setting.
bool parseIniLine(std::string_view line, std::string_view* key, std::string_view* value);

bool equalsNoCase(std::string_view a, std::string_view b);

// The first item of list whose key equals key, ignoring case; nullptr if none.
IniItem* findIniItem(const IniItemList& list, std::string_view key);

}  // namespace tavik
