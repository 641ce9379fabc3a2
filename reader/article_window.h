#pragma once

#include <memory>

#include "reader/list_model_item.h"
#include "reader/reader_window.h"

namespace tavik {

class ArticleText;
class ReaderApp;
class Text;

// The list of an article's display lines, titled with the status letter and
// subject. Sideways scrolling and Shift+Up/Down come before the list's own
// keys; Enter marks the article read and moves to the next one; Esc closes
// the article window.
class ArticleView : public ModelList {
 public:
  ArticleView(ReaderApp& reader, ArticleText& article);

  ArticleText& article() const { return article_; }

  int keypress(KeyboardEvent& event) override;
  int activate() override;
  int escape() override;

 private:
  // Moves the view one line (-1 up, +1 down) and keeps the selection on its
  // line while that stays in view.
  void scrollView(int lines);

  ReaderApp& reader_;
  ArticleText& article_;
};

// The "Article Window": the group and sender lines above the article's text
// (the "Article display" group). Owns the article.
class ArticleWindow : public ReaderWindow {
 public:
  ArticleWindow(ReaderApp& reader, std::unique_ptr<ArticleText> article);
  ~ArticleWindow() override;
  ArticleWindow(const ArticleWindow&) = delete;
  ArticleWindow& operator=(const ArticleWindow&) = delete;

  ArticleText& article() const { return *article_; }
  ArticleView& view() const { return *view_; }

  // The article's title (status letter) changed.
  void titleChanged();
  // The text changed in place (ROT13): repaint it.
  void textChanged();

 private:
  struct Parts;
  ArticleWindow(const Parts& parts, std::unique_ptr<ArticleText>&& article);

  std::unique_ptr<ArticleText> article_;
  ArticleView* view_;
  Text* groupLine_;
  Text* fromLine_;
};

}  // namespace tavik
