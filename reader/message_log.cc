#include "reader/message_log.h"

#include <memory>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "message/header_fields.h"
#include "reader/users_mail.h"

namespace tavik {

void logPosting(const Settings& settings, int mode, const std::string& textFile) {
  TAVIK_TRACE("logPosting", "tavpost");
  const std::string& name = isMailMode(mode) ? settings.mailLog.value() : settings.newsLog.value();
  if (name.empty() || textFile.empty()) return;
  // findFolder checks the name (it stays inside Folders) and offers to
  // create a missing folder.
  UsersMail* folder = findFolder(name);
  if (folder == nullptr) return;
  // The transport may have sent and removed the entry already.
  std::unique_ptr<File> text = File::open(textFile, "rb");
  if (text == nullptr) return;
  Mail::appendArticle(folder, true, static_cast<long>(text->size()), 0, text.get());
}

}  // namespace tavik
