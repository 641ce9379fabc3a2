/*
 * Puts an article on screen and turns keys into scrolling. The text, its line layout and the
 * sideways offset stay in ArticleText; the view works on the top row and the selection and marks
 * itself dirty when what it draws has changed. The window owns the article and sets two text lines
 * above the view, filled once at construction.
 */
#include "reader/article_window.h"

#include <algorithm>

#include "common/trace_frame.h"
#include "platform/terminal_keys.h"
#include "reader/article_text.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "ui/cluster.h"
#include "ui/text.h"

namespace tavik {
namespace {

VCluster* articleDisplay(Text* groupLine, Text* fromLine, ArticleView* view) {
  return new VCluster({groupLine, fromLine, view}, "Article display", kAlignHExpand | kAlignTop);
}

}  // namespace

ArticleView::ArticleView(ReaderApp& reader, ArticleText& article)
    : ModelList(article, article.title(), kFrameSingle | kFrameTitle | kListTabStop),
      reader_(reader),
      article_(article) {
  // The header stays above the window's top row: the body is what is read.
  top = article.firstShownLine();
  if (top >= count()) top = 0;
}

void ArticleView::scrollView(int lines) {
  int old = selected;
  if (lines < 0) {
    if (top == 0) return;
    scrollUp(1);
  } else {
    if (top + visibleRows() >= count()) return;
    scrollDown(1);
  }
  if (old < 0) return;
  int last = top + std::max(visibleRows(), 1) - 1;
  select(std::clamp(old, top, std::min(last, count() - 1)));
}

int ArticleView::keypress(KeyboardEvent& event) {
  bool shifted = (event.shift & (kShiftLeft | kShiftRight)) != 0;
  int inner = std::max(bounds.width() - 2, 1);
  bool changed = false;
  switch (event.key) {
    case kKeyCtrlHome:
      changed = article_.scrollHome();
      break;
    case kKeyCtrlEnd:
      changed = article_.scrollEnd(inner);
      break;
    case kKeyLeft:
    case kKeyCtrlPgUp:
      changed = article_.scrollLeft();
      break;
    case kKeyRight:
    case kKeyCtrlPgDn:
      changed = article_.scrollRight(inner);
      break;
    case kKeyUp:
    case '8':
      if (!shifted) return ModelList::keypress(event);
      scrollView(-1);
      return 1;
    case kKeyDown:
    case '2':
      if (!shifted) return ModelList::keypress(event);
      scrollView(1);
      return 1;
    default:
      return ModelList::keypress(event);
  }
  if (changed) setcFlag(kControlDirty);
  return 1;
}

int ArticleView::activate() {
  TAVIK_TRACE("ArticleView::activate", "tavart");
  article_.activate();
  nextArticle(name());
  return 1;
}

int ArticleView::escape() {
  reader_.closeArticleWindow();
  return 1;
}

struct ArticleWindow::Parts {
  Parts(ReaderApp& reader, ArticleText& article)
      : groupLine(new Text(article.groupLineText(), "GroupLine")),
        fromLine(new Text(article.fromLineText(), "FromLine")),
        view(new ArticleView(reader, article)),
        display(articleDisplay(groupLine, fromLine, view)) {}
  Text* groupLine;
  Text* fromLine;
  ArticleView* view;
  VCluster* display;
};

ArticleWindow::ArticleWindow(ReaderApp& reader, std::unique_ptr<ArticleText> article)
    : ArticleWindow(Parts(reader, *article), std::move(article)) {}

// The rvalue reference leaves the caller's pointer filled until article_ is initialized, so Parts
// can be built from *article whichever argument is evaluated first.
ArticleWindow::ArticleWindow(const Parts& parts, std::unique_ptr<ArticleText>&& article)
    : ReaderWindow(parts.display, kAlignLeft | kAlignTop, ColorDefault, "Article Window"),
      article_(std::move(article)),
      view_(parts.view),
      groupLine_(parts.groupLine),
      fromLine_(parts.fromLine) {}

// Members are destroyed after this body but before the base class, so leaving the children to the
// base would be too late.
ArticleWindow::~ArticleWindow() {
  // The children point into the article: they go first.
  while (count() > 0) delete child(0);
}

void ArticleWindow::titleChanged() {
  view_->setName(article_->title());
  view_->setcFlag(kControlDirty);
}

void ArticleWindow::textChanged() { view_->setcFlag(kControlDirty); }

}  // namespace tavik
