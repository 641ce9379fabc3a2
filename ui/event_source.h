#ifndef TAVIK_UI_EVENT_SOURCE_H_
#define TAVIK_UI_EVENT_SOURCE_H_

#include <cstdint>
#include <deque>

#include "common/collection.h"
#include "common/protected.h"
#include "ui/event.h"

namespace tavik {

class VObject;

// A producer of events, polled by the loop. `install` takes over what the
// source needs and answers whether it is usable; only installed sources are
// polled.
class EventSource : public Named {
 public:
  explicit EventSource(std::string name) : Named(std::move(name)) {}
  virtual Event* poll() = 0;
  virtual bool install() { return true; }
  virtual void uninstall() {}

  bool installed = false;
};

class KeyboardSource : public EventSource {
 public:
  KeyboardSource() : EventSource("Keyboard") {}
  Event* poll() override;
  KeyboardEvent event;
};

class InterruptSource : public EventSource {
 public:
  InterruptSource() : EventSource("Interrupt") {}
  Event* poll() override;
  bool install() override;
  void uninstall() override;
  InterruptEvent event;
};

class UEventQueue : public EventSource {
 public:
  UEventQueue() : EventSource("UEventQueue") {}
  ~UEventQueue() override;
  Event* poll() override;
  void append(UEvent* event) { queue_.push_back(event); }
  // Drops the events not yet dispatched (the application is going away).
  void clear();

 private:
  std::deque<UEvent*> queue_;
};

class CriticalErrorSource : public EventSource {
 public:
  CriticalErrorSource() : EventSource("CriticalErrorSource") {}
  Event* poll() override;
  CriticalErrorEvent event;
};

class MouseSource;

// The sources in polling order: Interrupt, Keyboard, Mouse, UEventQueue and,
// once critical-error trapping is on, CriticalErrorSource. The first source
// with an event wins.
class EventSourceList : public Protected {
 public:
  EventSourceList();
  ~EventSourceList() override;

  void add(EventSource* source);
  void remove(EventSource* source);
  void installAll();
  void uninstallAll();
  Event* poll();

  InterruptSource interrupt;
  KeyboardSource keyboard;
  MouseSource* mouse;
  UEventQueue queue;
  CriticalErrorSource criticalErrors;

 private:
  void check() const;
  LCollectionOf<EventSource> sources_;
};

// The process's source list, made on first use.
EventSourceList& eventSources();

// Switches critical-error trapping on for its lifetime: the first guard
// installs the critical-error source and puts it into the source list, the
// last one uninstalls it.
class CriticalErrorGuard {
 public:
  CriticalErrorGuard();
  ~CriticalErrorGuard();
  CriticalErrorGuard(const CriticalErrorGuard&) = delete;
  CriticalErrorGuard& operator=(const CriticalErrorGuard&) = delete;
};

}  // namespace tavik

#endif  // TAVIK_UI_EVENT_SOURCE_H_
