// Dates the articles of a filed news base for the expiry benchmark: rewrites
// history.snw so that the first half of the lines filed after a given time
// are `old` days old and the rest `young` days old. Earlier lines keep their
// times.
//
//   age_history HISTORY-FILE [after=1700000000] [old=20] [young=1]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s history.snw [after] [old-days] [young-days]\n", argv[0]);
    return 2;
  }
  long after = argc > 2 ? std::atol(argv[2]) : 1700000000L;
  long oldDays = argc > 3 ? std::atol(argv[3]) : 20;
  long youngDays = argc > 4 ? std::atol(argv[4]) : 1;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  long recent = 0;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string id;
    long time = 0;
    if (words >> id >> time && time > after) ++recent;
  }
  long now = static_cast<long>(std::time(nullptr));
  long seen = 0;
  std::string out;
  for (const std::string& line : lines) {
    std::size_t idEnd = line.find(' ');
    std::size_t timeEnd = idEnd == std::string::npos ? idEnd : line.find(' ', idEnd + 1);
    if (timeEnd == std::string::npos) {
      out += line + "\n";
      continue;
    }
    long time = std::atol(line.c_str() + idEnd + 1);
    if (time > after) {
      long days = seen++ < recent / 2 ? oldDays : youngDays;
      time = now - days * 86400 - 600;
    }
    out += line.substr(0, idEnd + 1) + std::to_string(time) + line.substr(timeEnd) + "\n";
  }
  std::ofstream(argv[1], std::ios::binary | std::ios::trunc) << out;
  std::printf("%ld of %zu lines dated: half %ld days, half %ld days old\n", recent, lines.size(),
              oldDays, youngDays);
  return 0;
}
