/*
 * Builds reproducible news articles and packs them into batches. One generator, seeded from the
 * options, supplies every random choice, so equal options give equal articles, while an added,
 * dropped or moved draw changes what comes after it. Header lines and a body are collected per
 * article, joined into one text, and later prefixed with the byte count of that text.
 */
#include "tests/support/batch_generator.h"

#include <algorithm>
#include <random>

namespace tavik::testing {
namespace {

const char* const kWords[] = {"news",   "reader", "batch",  "group",   "expire", "thread",
                              "kernel", "modem",  "packet", "archive", "index",  "article",
                              "Grüße",  "naïve",  "café",   "über"};

// Must equal the number of pure ASCII entries at the front of kWords: without eightBit the index
// stays within 0 to 11, so a word inserted there shifts the border.
constexpr std::size_t kAsciiWords = 12;  // the first ones

std::string words(std::mt19937& random, int count, bool eightBit) {
  std::size_t choices = eightBit ? sizeof kWords / sizeof kWords[0] : kAsciiWords;
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kWords[random() % choices];
  }
  return text;
}

}  // namespace

std::string makeArticle(const std::vector<std::string>& headers, const std::string& body) {
  std::string text;
  for (const std::string& header : headers) text += header + "\n";
  text += "\n";
  text += body;
  // An empty body leaves the blank line last; any other gets a final LF if it lacks one, so in a
  // batch the next "#! rnews" starts a line of its own.
  if (!body.empty() && body.back() != '\n') text += "\n";
  return text;
}

std::vector<GeneratedArticle> generateArticles(const ArticleOptions& options) {
  std::mt19937 random(options.seed);
  std::vector<GeneratedArticle> articles;
  std::vector<std::string> subjects;
  for (int i = 0; i < options.count; ++i) {
    GeneratedArticle article;
    article.messageId = "<" + options.idPrefix + std::to_string(i) + "." +
                        std::to_string(random() % 100000) + "@host" +
                        std::to_string(i % 7) + ".example.org>";
    std::string groups = options.groups[random() % options.groups.size()];
    // A rate of 0.2 lets the draws 0 to 199 out of 0 to 999 pass. The second group may turn out to
    // be the first again and is then dropped, so real cross-posts are rarer than the rate.
    if (options.groups.size() > 1 && (random() % 1000) < options.crossPostRate * 1000) {
      std::string other = options.groups[random() % options.groups.size()];
      if (other != groups) groups += "," + other;
    }
    if ((random() % 1000) < options.unknownGroupRate * 1000) groups += ",alt.not.carried";
    article.newsgroups = groups;

    bool reply = !subjects.empty() && random() % 2 == 0;
    if (reply) {
      article.subject = "Re: " + subjects[random() % subjects.size()];
      if (random() % 4 == 0) article.subject = "Re: " + article.subject;
    } else {
      article.subject = words(random, 2 + random() % 5, options.eightBit);
      subjects.push_back(article.subject);
    }

    std::vector<std::string> headers = {
        "Path: server.example.net!not-for-mail",
        "From: Poster " + std::to_string(i % 13) + " <poster" + std::to_string(i % 13) +
            "@example.org>",
        "Newsgroups: " + groups,
        "Subject: " + article.subject,
        "Date: Wed, 23 Dec 2026 08:00:00 +0000",
        "Message-ID: " + article.messageId,
    };
    if (reply || (options.longReferences > 0 && i % 5 == 0)) {
      std::string references = "References:";
      std::size_t want = options.longReferences > 0 && i % 5 == 0 ? options.longReferences : 60;
      int n = 0;
      // Whole references are added until the target is reached, so the line can overshoot: for i =
      // 3 and want = 60 it grows from 11 to 32, 53 and 74 bytes.
      while (references.size() < want) {
        references += " <ref" + std::to_string(n++) + "." + std::to_string(i) + "@example.org>";
      }
      headers.push_back(references);
    }
    headers.push_back("Injection-Info: server.example.net; posting-host=\"localhost\";");
    // The leading tab folds this into Injection-Info, so it must directly follow that line.
    headers.push_back("\tlogging-data=\"" + std::to_string(random() % 99999) + "\"");
    // Holds the last place until the body exists; headers.back() is overwritten below, so no
    // header may be pushed after it.
    headers.push_back("Lines: 0");  // unused when lengths are right

    std::size_t size = options.minBody +
                       (options.maxBody > options.minBody
                            ? random() % (options.maxBody - options.minBody + 1)
                            : 0);
    std::string body;
    while (body.size() < size) {
      switch (random() % 12) {
        case 0:
          body += "#! rnews 1234\n";  // quoted batch line inside a body
          break;
        case 1:
          body += "..\n";
          break;
        case 2:
          body += "\n";
          break;
        case 3:
          body += "> " + words(random, 6, options.eightBit) + "\n";
          break;
        default:
          body += words(random, 4 + random() % 10, options.eightBit) + "\n";
      }
    }
    headers.back() = "Lines: " + std::to_string(std::count(body.begin(), body.end(), '\n'));
    article.text = makeArticle(headers, body);
    articles.push_back(std::move(article));
  }
  return articles;
}

std::string makeBatch(const std::vector<GeneratedArticle>& articles, bool crlf) {
  std::string batch;
  for (const GeneratedArticle& article : articles) {
    batch += "#! rnews " + std::to_string(article.text.size()) + "\n";
    batch += article.text;
  }
  if (!crlf) return batch;
  std::string converted;
  // Room for one CR per 20 bytes, which is just a hint: with shorter lines the string grows
  // further.
  converted.reserve(batch.size() + batch.size() / 20);
  for (char c : batch) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

}  // namespace tavik::testing
