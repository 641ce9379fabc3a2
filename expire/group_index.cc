#include "expire/group_index.h"

namespace tavik {
namespace {

// ASCII folding, as tolower does in the C locale the programs run in,
// without a call per character.
void lowerCase(std::string_view text, std::string* lower) {
  lower->assign(text);
  for (char& c : *lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
}

}  // namespace

GroupIndex::GroupIndex(const EGroupList& groups) {
  for (int i = 0; i < groups.count(); ++i) {
    lowerCase(groups.at(i)->name(), &key_);
    byName_.emplace(key_, groups.at(i));
  }
}

EGroup* GroupIndex::find(std::string_view name) {
  // Lines come in runs of one group: the name just looked up, byte for
  // byte, needs no folding and no hashing.
  if (lastValid_ && name == lastName_) return last_;
  lowerCase(name, &key_);
  auto it = byName_.find(key_);
  last_ = it == byName_.end() ? nullptr : it->second;
  lastName_.assign(name);
  lastValid_ = true;
  return last_;
}

}  // namespace tavik
