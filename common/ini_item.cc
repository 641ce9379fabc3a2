/*
 * Turns the text of settings into typed values and back, with one object per key. An item enters a
 * list when it is built; parseIniLine splits a line into key and value, and findIniItem looks a
 * key up in such a list. New text goes through set, which asks the item's own validate and assign
 * and records the outcome in its state, while write goes the other way through valueText.
 * Directory items also consult the file system, so the same text can pass once and fail later.
 */
#include "common/ini_item.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "%d" on a bounded copy: 1 when a number was read. The number is held to
// the 16-bit range, so a value too large for an item is clamped, not wrapped
// (MaxArticleSize = 100000 must not end up as a negative number).
int scanInt(std::string_view text, int* value) {
  // strtol needs a terminated string, which a view does not promise. It skips leading white space
  // and stops at the first character that is no digit, so "12 lines" gives 12.
  std::string copy(text.substr(0, 64));
  char* end = nullptr;
  long parsed = std::strtol(copy.c_str(), &end, 10);
  if (end == copy.c_str()) return 0;
  *value = static_cast<int>(std::clamp<long>(parsed, INT16_MIN, INT16_MAX));
  return 1;
}

}  // namespace

IniItemList& itemRegistry() {
  // Built on first use, so an item constructed during static initialisation finds it ready;
  // complete before that item is, it is also destroyed after it.
  static IniItemList registry;
  return registry;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

IniItem* findIniItem(const IniItemList& list, std::string_view key) {
  for (IniItem* item : list) {
    if (equalsNoCase(item->key(), key)) return item;
  }
  return nullptr;
}

IniItem::IniItem(std::string key, IniItemList* list)
    : key_(std::move(key)), list_(list ? list : &itemRegistry()) {
  list_->push_back(this);
}

IniItem::~IniItem() {
  auto found = std::find(list_->begin(), list_->end(), this);
  if (found != list_->end()) list_->erase(found);
}

bool IniItem::write(File& file) {
  state_ = kSet;
  return file.printf("%s = %s\n", key_.c_str(), valueText().c_str());
}

bool IniItem::set(std::string_view text) {
  // The result of assign counts too, because it can still refuse: colour items accept everything
  // in validate, and a directory may vanish between the two calls.
  if (validate(text) && assign(text)) {
    state_ = kSet;
    return true;
  }
  if (state_ == kNotSet) state_ = kRejected;
  return false;
}

bool IniItem::readEnvironment() {
  std::string name = key_.substr(0, 128);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::optional<std::string> value = environmentVariable(name);
  // False stands both for a missing variable, which leaves the state alone, and for a refused
  // value, which turns an unset item into a rejected one.
  if (!value) return false;
  std::string_view text = *value;
  while (!text.empty() && isWhite(text.front())) text.remove_prefix(1);
  return set(text);
}

bool intIniItem::validate(std::string_view text) {
  int ignored;
  return scanInt(text, &ignored) == 1;
}

bool intIniItem::assign(std::string_view text) {
  int parsed;
  if (scanInt(text, &parsed) != 1) return false;
  // The number is already clamped, so the cast loses nothing: "40000" is stored as 32767.
  value_ = static_cast<int16_t>(parsed);
  return true;
}

std::string intIniItem::valueText() const { return std::to_string(value_); }

StringIniItem::StringIniItem(std::string key, std::size_t maxLength, std::string_view value,
                             IniItemList* list)
    : IniItem(std::move(key), list), maxLength_(maxLength), value_(value) {}

void StringIniItem::store(std::string_view text) {
  text = text.substr(0, maxLength_);
  // A CR the cut left at the end would go with the line end of the LF file
  // the value is saved in.
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  value_.assign(text);
}

bool StringIniItem::assign(std::string_view text) {
  store(text);
  return true;
}

// The text is cut to 255 characters before the slash is added, so the result fits the 256 that
// DirIniItem allows its string and store never cuts the slash off. For example "news\in box" is
// tested as "news/in/". The output changes only on success.
bool normaliseDirectory(std::string_view text, std::string* normalised) {
  std::string dir(text.substr(0, DirIniItem::kMaxPath));
  std::size_t cut = dir.find_first_of(" \t\r\n");
  if (cut != std::string::npos) dir.resize(cut);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  if (!FileSystem::current().isDirectory(dir)) return false;
  *normalised = std::move(dir);
  return true;
}

bool DirIniItem::validate(std::string_view text) {
  std::string ignored;
  return normaliseDirectory(text, &ignored);
}

bool DirIniItem::assign(std::string_view text) {
  std::string dir;
  if (!normaliseDirectory(text, &dir)) return false;
  store(dir);
  // Reached only once the new directory is accepted; a failed assign leaves the kept text for
  // valueText to write back.
  rejectedText_.clear();
  rejectedReason_.clear();
  notDerived_ = false;
  return true;
}

std::string DirIniItem::valueText() const {
  if (!rejectedText_.empty()) return rejectedText_;
  return notDerived_ ? std::string() : StringIniItem::valueText();
}

void DirIniItem::keepRejected(std::string_view text) {
  rejectedText_.assign(text.substr(0, kMaxPath));
  std::string dir(rejectedText_);
  std::size_t cut = dir.find_first_of(" \t\r\n");
  if (cut != std::string::npos) dir.resize(cut);
  FileSystem& fs = FileSystem::current();
  // Relies on the caller having found that the text names no directory: a path that exists must
  // then be something else.
  rejectedReason_ = errorText(fs.exists(dir) ? ENOTDIR : ENOENT);
}

// Adds no separator but counts on the trailing slash that assign gives the value: "/news/" with
// "a" and ".idx" gives "/news/a.idx".
std::string DirIniItem::path(std::string_view first, std::string_view second) const {
  std::string result = value();
  result.append(first);
  result.append(second);
  return result;
}

bool ColorSetRefIniItem::assign(std::string_view text) {
  // All eight numbers are collected here first, so bad text leaves the display's colours
  // untouched.
  uint8_t parsed[8];
  std::size_t at = 0;
  for (uint8_t& byte : parsed) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' ||
                                std::ispunct(static_cast<unsigned char>(text[at])))) {
      ++at;
    }
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    unsigned number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      number = number * 10 + static_cast<unsigned>(text[at] - '0');
      // Tested after each digit, so a long run cannot overflow: "300" passes at 3 and 30 and is
      // refused at 300.
      if (number > 255) return false;
      ++at;
    }
    byte = static_cast<uint8_t>(number);
  }
  std::memcpy(colors_, parsed, sizeof parsed);
  return true;
}

std::string ColorSetRefIniItem::valueText() const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d %d %d %d", colors_[0], colors_[1],
                colors_[2], colors_[3], colors_[4], colors_[5], colors_[6], colors_[7]);
  return buffer;
}

bool parseIniLine(std::string_view line, std::string_view* key, std::string_view* value) {
  if (line.empty() || line.front() == '#') return false;
  // A NUL ends the line as the line feed does: a value holding one could
  // not be written back (items are written as C strings).
  std::size_t end = line.find_first_of(std::string_view("\n\0", 2));
  if (end != std::string_view::npos) line = line.substr(0, end);
  // Nor a CR at its end: tavik.ini is written with LF, and read back a
  // value's last CR would go with the line end.
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The first "=" divides, so a value may hold more of them: "a = b=c" gives "a" and "b=c".
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view k = line.substr(0, equals);
  while (!k.empty() && isWhite(k.back())) k.remove_suffix(1);
  std::string_view v = line.substr(equals + 1);
  while (!v.empty() && isWhite(v.front())) v.remove_prefix(1);
  *key = k;
  *value = v;
  return true;
}

}  // namespace tavik
