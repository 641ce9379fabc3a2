#pragma once

#include <string>
#include <string_view>

namespace tavik {

// An HTML mail part made readable as plain text (UTF-8 in, UTF-8 out):
// tags dropped, what is inside script, style and head dropped, line breaks
// where block elements begin and end (br, p, div, li, tr, headings ...),
// runs of white space in the running text made one blank, "&amp;" and the
// other common entities and every numeric one decoded. pre keeps its lines.
std::string htmlToText(std::string_view html);

}  // namespace tavik
