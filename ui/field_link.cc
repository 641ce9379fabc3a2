/*
 * Applies check, reload or store to a cluster's links in the order they were added.
 */
#include "ui/field_link.h"

namespace tavik {

int FieldLinkList::checkAll() {
  for (FieldLink* link : links_) {
    if (!link->check()) return 0;
  }
  return 1;
}

void FieldLinkList::reloadAll() {
  for (FieldLink* link : links_) link->reload();
}

int FieldLinkList::storeAll() {
  int ok = 1;
  for (FieldLink* link : links_) {
    // A failure does not keep later links from storing.
    if (!link->store()) ok = 0;
  }
  return ok;
}

}  // namespace tavik
