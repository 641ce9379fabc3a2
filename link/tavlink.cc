/*
 * Entry point of the tavlink command. main() turns the arguments into a choice of parts, loads and
 * checks the settings, then either lists the server's groups and ends, or runs sending, news and
 * mail in that order. The parts share one log, and the exit code is 0 only if all those that ran
 * succeeded. Settings are loaded after the arguments are parsed.
 */
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/settings.h"
#include "link/fetcher.h"
#include "link/group_lister.h"
#include "link/link_config.h"
#include "link/link_log.h"
#include "link/mail_config.h"
#include "link/mail_fetcher.h"
#include "link/sender.h"

namespace {

// Built once the arguments are known, so --help and --version leave
// tavik.ini alone; destroyed by exit processing, which writes it back.
tavik::Settings& loadSettings() {
  static tavik::Settings settings;
  return settings;
}

const std::string kBanner = tavik::programBanner("tavlink", "fetch news and send the queue");

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tavlink [-v] [send | news | mail | fetch | groups [PATTERN]]\n"
               "  send       deliver the outgoing queue (MailQueue)\n"
               "  news       fetch new articles of the active file's groups into NewsDir\n"
               "  mail       fetch new mail from MailServer into the mailbox\n"
               "  fetch      news, then mail\n"
               "  groups     list the groups the news server carries (matching PATTERN)\n"
               "  (nothing)  send, news, then mail\n"
               "  -v         report progress\n"
               "  --help     this text\n"
               "  --version  the program's version\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  // Without a command word all three parts run; a word replaces these defaults. commandGiven lets
  // only one word through, so "send mail" ends with the usage text.
  bool doSend = true;
  bool doFetch = true;
  bool doMail = true;
  bool mailAsked = false;
  bool commandGiven = false;
  bool listGroups = false;
  std::string pattern;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kBanner.c_str(), stdout);
      usage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(kBanner.c_str(), stdout);
      return 0;
    }
    if (arg == "-v") {
      verbose = true;
    } else if (arg == "groups" && !commandGiven) {
      commandGiven = true;
      listGroups = true;
      // The pattern is optional. A next argument starting with "-" is left for the loop, so
      // "groups -v" lists all groups and still sets verbose.
      if (i + 1 < argc && argv[i + 1][0] != '-') pattern = argv[++i];
    } else if ((arg == "fetch" || arg == "send" || arg == "news" || arg == "mail") && !commandGiven) {
      commandGiven = true;
      doSend = arg == "send";
      doFetch = arg == "fetch" || arg == "news";
      doMail = arg == "fetch" || arg == "mail";
      mailAsked = arg == "mail";
    } else {
      std::fprintf(stderr, "tavlink: unknown argument %s\n", arg.c_str());
      usage(stderr);
      return 1;
    }
  }
  // The list of groups is all that goes to standard output.
  if (!listGroups) std::fputs(kBanner.c_str(), stdout);
  tavik::Settings& settings = loadSettings();
  // Keeps complaints out of the list when its output goes to a file or a pipe.
  std::FILE* messages = listGroups ? stderr : stdout;
  if (settings.validate(messages)) {
    std::fprintf(messages, "Please run tavsetup\n");
    return 1;
  }
  tavik::LinkConfig config;
  std::string error;
  if (!tavik::makeLinkConfig(settings, &config, &error)) {
    std::fprintf(messages, "%s\nPlease run tavsetup\n", error.c_str());
    return 1;
  }
  if (listGroups) {
    // Set before the server is contacted, so that writing to a closed connection returns an error
    // instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    tavik::LinkLog log(settings.baseDir.path("tavlink.log"));
    std::vector<tavik::ServerGroup> groups;
    if (!tavik::GroupLister(config, log).list(pattern, &groups)) return 1;
    for (const tavik::ServerGroup& group : groups) std::printf("%s\n", tavik::groupLine(group).c_str());
    std::fflush(stdout);
    return 0;
  }
  // A mail setting that cannot be used fails the mail part only.
  tavik::MailConfig mailConfig;
  std::string mailError;
  bool mailUsable = tavik::makeMailConfig(settings, &mailConfig, &mailError);
  // A missing MailServer is an error only when "mail" was asked for by name. "fetch" and a run
  // without a command skip the mail part silently.
  if (mailAsked && mailUsable && mailConfig.server.empty()) {
    // Standard output may be buffered; flushing it first keeps the messages in order when both
    // streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "MailServer is not set in tavik.ini\n");
    return 1;
  }
  // A peer that goes away mid-write is an error to report, not a signal.
  signal(SIGPIPE, SIG_IGN);
  tavik::LinkLog log(settings.baseDir.path("tavlink.log"));
  // Each part runs even when one before it failed.
  bool ok = true;
  // run() stands to the left of "&& ok" on purpose: the other way round, an earlier failure would
  // keep this part from running.
  if (doSend) ok = tavik::Sender(settings, config, log, verbose).run() && ok;
  if (doFetch) ok = tavik::Fetcher(settings, config, log, verbose).run() && ok;
  // Reported only now, after sending and news had their turn, and only when mail is among the
  // chosen parts; "send" and "news" ignore a bad mail setting.
  if (doMail && !mailUsable) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\nPlease run tavsetup\n", mailError.c_str());
    ok = false;
  } else if (doMail && !mailConfig.server.empty()) {
    ok = tavik::MailFetcher(mailConfig, log, verbose).run() && ok;
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}
