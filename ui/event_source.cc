/*
 * Turns what the input backend and the posted-event queue hold into one Event per poll. The
 * backend sources here refill their own event object and return its address, so a result holds
 * only until that source is polled again; the queue hands out heap events instead. The list asks
 * its installed sources in the order they were added and stops at the first answer, so a busy
 * source keeps later ones waiting. A source has to be installed before the list polls it.
 */
#include "ui/event_source.h"

#include "common/fatal.h"
#include "platform/terminal_device.h"
#include "ui/mouse_source.h"

namespace tavik {

namespace {

bool g_eventsActive = false;
int g_guards = 0;

}  // namespace

Event* KeyboardSource::poll() {
  TerminalInput in;
  if (!inputBackend()->readKey(&in)) return nullptr;
  event.key = in.key;
  event.shift = in.shift;
  event.text = in.text;
  return &event;
}

Event* InterruptSource::poll() {
  InputBackend* input = inputBackend();
  if (!input->takeBreak()) return nullptr;
  // As the BIOS does: what was typed before Ctrl-Break is dropped.
  input->flushKeys();
  return &event;
}

bool InterruptSource::install() {
  inputBackend()->installBreak();
  return true;
}

void InterruptSource::uninstall() { inputBackend()->uninstallBreak(); }

UEventQueue::~UEventQueue() { clear(); }

// The caller takes over the event; clear and the destructor delete only what is still queued.
Event* UEventQueue::poll() {
  if (queue_.empty()) return nullptr;
  UEvent* event = queue_.front();
  queue_.pop_front();
  return event;
}

void UEventQueue::clear() {
  for (UEvent* event : queue_) delete event;
  queue_.clear();
}

Event* CriticalErrorSource::poll() {
  CriticalErrorInput error;
  if (!inputBackend()->takeCriticalError(&error)) return nullptr;
  event.drive = error.drive;
  event.code = error.code;
  event.error = error.error;
  return &event;
}

EventSourceList::EventSourceList() : mouse(new MouseSource) {
  // Set before the adds below, because add ignores every source while this is false.
  g_eventsActive = true;
  add(&interrupt);
  add(&keyboard);
  add(mouse);
  add(&queue);
}

EventSourceList::~EventSourceList() {
  uninstallAll();
  g_eventsActive = false;
  while (sources_.count() > 0) sources_.removeFirst();
  delete mouse;
}

void EventSourceList::check() const {
  if (!isValid()) assertFailure("Invalid object", "EVENT", __LINE__);
}

void EventSourceList::add(EventSource* source) {
  check();
  // A source already listed keeps its place, so adding it twice does not poll it twice.
  if (g_eventsActive && sources_.indexOf(source) < 0) sources_.append(source);
}

void EventSourceList::remove(EventSource* source) {
  check();
  if (g_eventsActive) sources_.remove(source);
}

void EventSourceList::installAll() {
  check();
  for (int i = 0; i < sources_.count(); ++i) {
    EventSource* s = sources_.at(i);
    if (!s->installed) s->installed = s->install();
  }
}

void EventSourceList::uninstallAll() {
  check();
  for (int i = 0; i < sources_.count(); ++i) {
    EventSource* s = sources_.at(i);
    if (s->installed) {
      s->uninstall();
      s->installed = false;
    }
  }
}

Event* EventSourceList::poll() {
  check();
  for (int i = 0; i < sources_.count(); ++i) {
    EventSource* s = sources_.at(i);
    if (!s->installed) continue;
    if (Event* e = s->poll()) return e;
  }
  return nullptr;
}

EventSourceList& eventSources() {
  // Held by a plain pointer, so no static destructor takes the sources away during exit.
  static EventSourceList* list = new EventSourceList;
  return *list;
}

CriticalErrorGuard::CriticalErrorGuard() {
  // Guards nest: with two alive the count goes 1, 2, 1, 0, and only the first step up and the last
  // step down do any work.
  if (g_guards++ > 0) return;
  EventSourceList& list = eventSources();
  CriticalErrorSource& source = list.criticalErrors;
  if (!source.isValid()) assertFailure("Invalid object", "event", __LINE__);
  if (!source.installed) source.installed = source.install();
  list.add(&source);
}

CriticalErrorGuard::~CriticalErrorGuard() {
  if (--g_guards > 0) return;
  CriticalErrorSource& source = eventSources().criticalErrors;
  if (source.installed) {
    source.uninstall();
    // The source stays listed but poll skips it; a later first guard installs it again and its add
    // changes nothing.
    source.installed = false;
  }
}

}  // namespace tavik
