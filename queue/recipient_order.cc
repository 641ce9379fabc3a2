#include "queue/recipient_order.h"

#include <algorithm>
#include <strings.h>

namespace tavik {
namespace {

int compareIgnoringCase(const char* a, const char* b) {
  int order = ::strcasecmp(a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// a before b in the queue's order. Hosts and then addresses compare without
// regard to case before the byte-wise tie-break, so that every spelling of
// one address, and of one host, lies together: duplicates are then next to
// each other, and one host makes one entry.
bool queuedBefore(const std::string& a, const std::string& b) {
  std::size_t atA = a.find('@');
  std::size_t atB = b.find('@');
  bool hostA = atA != std::string::npos;
  bool hostB = atB != std::string::npos;
  if (hostA != hostB) return hostA;
  if (hostA) {
    int byHost = compareIgnoringCase(a.c_str() + atA + 1, b.c_str() + atB + 1);
    if (byHost != 0) return byHost > 0;
  }
  int byAddress = compareIgnoringCase(a.c_str(), b.c_str());
  if (byAddress != 0) return byAddress > 0;
  return a > b;
}

}  // namespace

void sortRecipients(RecipientList& list) {
  std::stable_sort(list.begin(), list.end(), queuedBefore);
  auto same = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
  };
  list.erase(std::unique(list.begin(), list.end(), same), list.end());
}

std::string unsafeRecipient(const RecipientList& list) {
  for (const std::string& address : list) {
    bool control = std::any_of(address.begin(), address.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    std::size_t at = address.find('@');
    std::string host = at == std::string::npos ? "" : address.substr(at + 1);
    bool badHost = at != std::string::npos &&
                   (host.empty() || host.find('/') != std::string::npos || host.front() == '.' ||
                    host.front() == '-');
    if (address.empty() || address.front() == '-' || control || badHost) return address;
  }
  return "";
}

}  // namespace tavik
