#pragma once

#include <string>

namespace tavik {

class ArticleText;
class File;
class Settings;

// The "Quote Article" dialog: "Retain previous posting" (off), "Add
// signature to end" (on), with an article the choice "~Exclude header",
// "~Include header", "do ~Not quote" and the "Quote leadin", then the
// "Signature file". On "O.K." post.tmp is opened ("a+" to retain, else "w+",
// shown as "posting file" when it fails), the article quoted with the lead
// line of kind, the signature appended. 1 when post.tmp was prepared, 0 on
// cancel or failure. Needs the application.
int quoteDialog(const Settings& settings, ArticleText* article, int leadLineKind);

// Appends the signature file (Home + name; the Signature setting when name
// is empty) to out as it is; a missing file adds nothing.
void addsig(File& out, const Settings& settings, const std::string& name);

}  // namespace tavik
