#pragma once

#include <string>
#include <vector>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik::testing {

// The articles of a batch whose lengths are exact.
std::vector<std::string> splitExactBatch(const std::string& batch);

// The group names of a Newsgroups value.
std::vector<std::string> groupNames(const std::string& newsgroups);

// Checks that the group file, native index and SNEWS index of file hold
// exactly the texts, in order, each followed by its separator line, with
// index records that point at them; the active file's count must agree.
void expectGroupHolds(const NewsBase& base, const std::string& name, const std::string& file,
                      const std::vector<std::string>& texts, bool snewsCompat = true);

// Value of a header ("Message-ID:") in an article text; empty when missing.
std::string headerValue(const std::string& text, const std::string& keyword);

}  // namespace tavik::testing
