#pragma once

#include <string>
#include <string_view>

namespace tavik {

// The Message-ID of an article in its stored form (LF line ends), from its
// own header: the value of the last "Message-ID:" line before the empty line
// that ends the header (the one tavbatch keys its history on), without the
// blanks around it. Empty when there is none. The id in a server's status
// line is not used: a server may put anything there.
std::string articleMessageId(std::string_view article);

}  // namespace tavik
