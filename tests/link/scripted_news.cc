/*
 * Plays a small news server for tests and supplies the article text they expect. newsScript
 * returns the function a ScriptedServer calls for each command: it notes the group, tries the
 * caller's answers first and otherwise serves articles built by servedArticle. storedArticle
 * derives its text from servedArticle too, so what is sent and what is expected stay in step.
 */
#include "tests/link/scripted_news.h"

#include <cstdlib>
#include <memory>

#include "tests/link/link_site.h"

namespace tavik::testing {

const char* const kQuickPace = "300:200:10240";

std::string servedArticle(long n, const std::string& group) {
  std::string id = std::string(group == "misc.test" ? "n" : "c") + std::to_string(n);
  return "Path: x!not-for-mail\r\nNewsgroups: " + group + "\r\nSubject: number " +
         std::to_string(n) + "\r\nMessage-ID: <" + id + "@example.org>\r\n\r\nbody of " +
         std::to_string(n) + "\r\n..dot line\r\n";
}

std::string storedArticle(long n, const std::string& group) {
  std::string text = lfOnly(servedArticle(n, group));
  // Two characters become one: "..dot line" on the wire is ".dot line" in the store.
  return text.replace(text.find("..dot"), 2, ".");
}

ScriptedServer::Script newsScript(std::map<std::string, ScriptedServer::Answer> answers) {
  // The group must outlast each call, and copies of the script share it through the pointer.
  auto group = std::make_shared<std::string>();
  return [answers, group](const std::string& command) -> ScriptedServer::Answer {
    if (command.rfind("GROUP ", 0) == 0) *group = command.substr(6);
    bool article = command.rfind("ARTICLE ", 0) == 0;
    if (auto found = answers.find(command);
        found != answers.end() && (!article || *group == "misc.test")) {
      return found->second;
    }
    if (command == "MODE READER") return {"200 reader\r\n"};
    if (command == "GROUP misc.test" || command == "GROUP comp.test") {
      return {"211 3 1 3 " + *group + "\r\n"};
    }
    if (command.rfind("GROUP ", 0) == 0) return {"411 no such group\r\n"};
    if (article) {
      // The number starts after the 8 characters of "ARTICLE "; text that is no number gives 0 and
      // so gets the 423.
      long n = std::strtol(command.c_str() + 8, nullptr, 10);
      if (n < 1 || n > 3) return {"423 no such article\r\n"};
      std::string id = std::string(*group == "misc.test" ? "n" : "c") + std::to_string(n);
      return {"220 " + std::to_string(n) + " <" + id + "@example.org>\r\n" +
              servedArticle(n, *group) + ".\r\n"};
    }
    if (command == "QUIT") return {"205 bye\r\n", true};
    return {"500 what?\r\n"};
  };
}

}  // namespace tavik::testing
