#include "reader/message_log.h"

namespace tavik {

void logPosting(const Settings&, int, const std::string&) {}

}  // namespace tavik
