/*
 * Asks how a new posting is to begin and then fills the posting file to match. The controls write
 * into flags, choice and the two file-level strings, which quoteDialog reads once the dialog has
 * ended with O.K. The text goes in as it will be read: whatever was retained, then the quoted
 * article, then the signature. The file is closed before success is returned, so the caller finds
 * the complete text on disk.
 */
#include "reader/quote_dialog.h"

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/terminal_keys.h"
#include "reader/article_text.h"
#include "reader/post_file.h"
#include "reader/posting_queue.h"
#include "reader/reader_app.h"
#include "reader/user_text_file.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/edit_cluster.h"
#include "ui/edit_field.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"
#include "ui/radio_group.h"

namespace tavik {
namespace {

// Bits of the one flags word that both check boxes share, so each needs a bit of its own: both
// checked gives 3.
constexpr uint16_t kRetain = 1;
constexpr uint16_t kAddSignature = 2;
// The values follow the order of the radio labels in quoteDialog; a change to one order needs the
// same change in the other.
enum QuoteChoice : int16_t { kExcludeHeader = 0, kIncludeHeader = 1, kDoNotQuote = 2 };

constexpr std::size_t kLeadInLength = 20;
constexpr std::size_t kSignatureLength = 12;
// File names keep their case here; no "/" either, so the name stays in Home.
constexpr char kSignatureChars[] = "A-Za-z0-9._-";

// The composer's buffers, refilled from the settings at every opening.
std::string g_leadIn;
std::string g_signature;

}  // namespace

void addsig(File& out, const Settings& settings, const std::string& name) {
  TAVIK_TRACE("addsig", "tavpost");
  // Clearing the dialog's field therefore does not mean "no signature": the empty name falls back
  // to the setting. Leaving the signature out takes the check box.
  const std::string& file = name.empty() ? settings.signature.value() : name;
  std::unique_ptr<File> signature = File::open(settings.homeDir.path(file), "r");
  if (signature == nullptr) return;
  char buffer[4096];
  for (;;) {
    std::size_t got = signature->read(buffer, sizeof buffer);
    if (got == 0) break;
    out.write(buffer, got);
  }
}

int quoteDialog(const Settings& settings, ArticleText* article, int leadLineKind) {
  TAVIK_TRACE("quote", "tavpost");
  if (application == nullptr) return 0;
  // Cut to what the edit field accepts: of a 25-character quote mark the first 20 are kept. The
  // setting itself is not changed.
  g_leadIn = settings.quoteMark.value().substr(0, kLeadInLength);
  g_signature = settings.signature.value().substr(0, kSignatureLength);
  uint16_t flags = kAddSignature;
  int16_t choice = kExcludeHeader;

  CheckBox* retain = new CheckBox("Retain previous posting", &flags, kRetain);
  CheckBox* sign = new CheckBox("Add signature to end", &flags, kAddSignature);
  ButtonVCluster* boxes =
      new ButtonVCluster({retain, sign}, "ButtonVCluster", kAlignLeft | kAlignTop | kClusterTabStop);
  EditCluster* fields = new EditCluster({});
  // Stays null without an article; the header choice and the lead-in field are then left out, and
  // choice keeps its initial value, which is why the quoting below tests article as well.
  RadioGroup* header = nullptr;
  if (article != nullptr) {
    header = new RadioGroup(&choice, {"~Exclude header", "~Include header", "do ~Not quote"}, "");
    EditField* leadIn = new EditField(&g_leadIn, kLeadInLength, "Quote leadin");
    leadIn->setWidth(kLeadInLength + 1);
    fields->addField(leadIn);
  }
  EditField* signature = new EditField(&g_signature, kSignatureLength, "Signature file", kSignatureChars);
  signature->setWidth(kSignatureLength + 1);
  fields->addField(signature);
  fields->links.add(retain);
  fields->links.add(sign);
  if (header != nullptr) fields->links.add(header);

  VCluster* controls = header != nullptr
                           ? new VCluster({boxes, header, fields}, "EditVCluster", kAlignLeft | kAlignTop)
                           : new VCluster({boxes, fields}, "EditVCluster", kAlignLeft | kAlignTop);
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("O.K.", nullptr, 0, FramedButton::kValidatingAccept, true, &fields->links),
       new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
      "ButtonVCluster", kAlignHExpand | kAlignTop | kClusterTabStop);
  Dialog* dialog = new Dialog(
      new HCluster({controls, new Space(1, 1), buttons}, "HCluster", kAlignHExpand | kAlignVExpand),
      "Quote Article");
  // Here 0 means accepted, the reverse of this function's own result, where 0 tells the caller to
  // stop.
  if (dialog->execute() != 0) return 0;

  CheckedFile post;
  // The file is opened only after O.K., so a cancel leaves the previous posting as it was, even
  // with the retain box off, where "w+" would empty it.
  const char* mode = (flags & kRetain) ? "a+" : "w+";
  const std::string postFile = currentPostFile();
  if (!openUserText(post, postFile, mode, "posting file", kWorkFile)) return 0;
  if (article != nullptr && choice != kDoNotQuote) {
    article->quote(*post, static_cast<ArticleText::QuoteKind>(leadLineKind), g_leadIn,
                   choice == kIncludeHeader);
  }
  if (flags & kAddSignature) addsig(*post, settings, g_signature);
  if (!post->close()) {
    alert("Error writing posting file\n" + postFile);
    return 0;
  }
  return 1;
}

}  // namespace tavik
