#include "link/group_lister.h"

#include <algorithm>
#include <map>

#include "common/visible_text.h"
#include "link/netrc.h"
#include "link/nntp_client.h"

namespace tavik {
namespace {

// Longer than any group list of today's servers.
constexpr std::size_t kMaxList = 256 * 1024 * 1024;
// The longest name tavsetup adds.
constexpr std::size_t kMaxAddable = 60;

bool parseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

bool parseServerActiveLine(const std::string& line, ServerGroup* group) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < line.size() && fields.size() < 5) {
    std::size_t start = line.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    pos = end;
  }
  long long high = 0;
  long long low = 0;
  if (fields.size() < 3 || !parseCount(fields[1], &high) || !parseCount(fields[2], &low)) return false;
  group->name = fields[0];
  group->count = high >= low ? high - low + 1 : 0;
  return true;
}

std::string groupLine(const ServerGroup& group) {
  std::string line = visibleText(group.name) + " " + std::to_string(group.count);
  if (group.name.size() > kMaxAddable) line += " (too long to add)";
  if (!group.description.empty()) line += " " + visibleText(group.description);
  return line;
}

bool GroupLister::list(const std::string& pattern, std::vector<ServerGroup>* groups) {
  groups->clear();
  if (pattern.find_first_of(" \t\r\n") != std::string::npos) {
    log_.line("A group pattern cannot hold blanks or line ends");
    return false;
  }
  NntpClient client;
  std::string why;
  if (!openNewsServer(config_, &client, &why)) {
    log_.line(why);
    return false;
  }
  std::string suffix = pattern.empty() ? "" : " " + pattern;
  // Both requests at once: the answers follow without a round trip.
  if (!client.sendRaw("LIST ACTIVE" + suffix + "\r\nLIST NEWSGROUPS" + suffix + "\r\n")) {
    log_.line(client.error());
    return false;
  }
  std::map<std::string, ServerGroup> byName;
  std::string text;
  bool tooBig = false;
  NntpReply reply;
  for (int answer = 0; answer < 2; ++answer) {
    if (!client.readReply(&reply)) {
      log_.line(client.error());
      return false;
    }
    if (reply.code != 215) {
      // A server without descriptions still lists its groups.
      if (answer == 1) break;
      log_.line("The server refused LIST ACTIVE: " + printable(reply.line));
      return false;
    }
    const TextEnd end = client.readText(&text, kMaxList);
    tooBig = end == TextEnd::kOverSize;
    if (end == TextEnd::kBroken) {
      log_.line(client.error());
      return false;
    }
    if (end == TextEnd::kLongLine) {
      log_.line("The server's list of groups holds an over-long line");
      return false;
    }
    if (tooBig) {
      log_.line("The server's list of groups is too long");
      return false;
    }
    for (const std::string& line : splitLines(text)) {
      if (answer == 0) {
        ServerGroup group;
        if (parseServerActiveLine(line, &group)) byName[group.name] = group;
      } else {
        std::size_t end = line.find_first_of(" \t");
        if (end == std::string::npos) continue;
        auto found = byName.find(line.substr(0, end));
        if (found == byName.end()) continue;
        std::size_t start = line.find_first_not_of(" \t", end);
        std::string description = start == std::string::npos ? "" : line.substr(start);
        while (!description.empty() && (description.back() == ' ' || description.back() == '\t')) {
          description.pop_back();
        }
        found->second.description = description;
      }
    }
  }
  client.close();
  // std::map's order is the bytes' order.
  for (auto& [name, group] : byName) groups->push_back(std::move(group));
  return true;
}

}  // namespace tavik
