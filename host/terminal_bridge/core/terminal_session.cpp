/*
 * Keeps the session's three library references behind one mutex: getters copy a reference out
 * under it, setters swap one in. An object the session lets go of is released with the mutex free,
 * so other threads can still read the session while the library tears it down.
 */
#include "host/terminal_bridge/core/terminal_session.h"

#include <cstdlib>

namespace kestrio::host {

// create() reads library_, so that member has to stay declared ahead of posLinkSemi_.
TerminalSession::TerminalSession(terminal::TerminalLibrary& library)
    : library_(library), posLinkSemi_(create<terminal::POSLinkSemi>(terminal::progid::kPOSLinkSemi)) {}

TerminalSession::~TerminalSession() { releaseAll(); }

TerminalSession& TerminalSession::process() {
  static TerminalSession* session = [] {
    auto* s = new TerminalSession(terminal::platformTerminalLibrary());
    // The handler runs after this initialiser has finished, so its process() call finds the
    // pointer set; calling process() from inside the initialiser would re-enter it.
    std::atexit([] { TerminalSession::process().releaseAll(); });
    return s;
  }();
  return *session;
}

std::shared_ptr<terminal::POSLinkSemi> TerminalSession::posLinkSemi() const {
  std::lock_guard lock(mutex_);
  return posLinkSemi_;
}

std::shared_ptr<terminal::CommunicationSetting> TerminalSession::currentCommSetting() const {
  std::lock_guard lock(mutex_);
  return currentCommSetting_;
}

std::shared_ptr<terminal::Terminal> TerminalSession::currentTerminal() const {
  std::lock_guard lock(mutex_);
  return currentTerminal_;
}

void TerminalSession::setCommSetting(std::shared_ptr<terminal::CommunicationSetting> setting) {
  std::unique_lock lock(mutex_);
  currentCommSetting_.swap(setting);
  lock.unlock();
  // `setting` now holds the old one, released here, outside the lock.
}

void TerminalSession::clearTerminal() { setTerminal(nullptr); }

void TerminalSession::setTerminal(std::shared_ptr<terminal::Terminal> terminal) {
  std::unique_lock lock(mutex_);
  currentTerminal_.swap(terminal);
  lock.unlock();
}

void TerminalSession::releaseAll() {
  std::shared_ptr<terminal::Terminal> t;
  std::shared_ptr<terminal::POSLinkSemi> semi;
  std::shared_ptr<terminal::CommunicationSetting> setting;
  {
    // One lock covers all three swaps, so no getter sees a half-released session. A second call
    // swaps out nulls and does nothing.
    std::lock_guard lock(mutex_);
    t.swap(currentTerminal_);
    semi.swap(posLinkSemi_);
    setting.swap(currentCommSetting_);
  }
  t.reset();
  semi.reset();
  setting.reset();
}

}  // namespace kestrio::host
