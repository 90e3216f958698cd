#pragma once
// The three process-wide library objects: the library's entry object, the
// communication setting the last setting call stored and the terminal the last
// handshake opened. Workers on any thread take their own reference before use, so
// a replacement never frees an object a worker is still calling; the lock guards
// only the swap of the references, never a library call.
#include <memory>
#include <mutex>
#include <string_view>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::host {

class TerminalSession {
 public:
  // Creates the entry object; it stays absent when the library cannot make it.
  explicit TerminalSession(terminal::TerminalLibrary& library);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The session of the process, over the platform's library. Its objects are
  // released at exit; the session itself stays for workers still running.
  static TerminalSession& process();

  terminal::TerminalLibrary& library() { return library_; }
  // A new library object of `progId` with interface I, or none.
  template <typename I>
  std::shared_ptr<I> create(std::string_view progId) {
    return terminal::queryInterface<I>(library_.createObject(progId));
  }

  std::shared_ptr<terminal::POSLinkSemi> posLinkSemi() const;
  std::shared_ptr<terminal::CommunicationSetting> currentCommSetting() const;
  std::shared_ptr<terminal::Terminal> currentTerminal() const;

  void setCommSetting(std::shared_ptr<terminal::CommunicationSetting> setting);
  // Drops the session's reference to the terminal; it is released once no worker holds it.
  void clearTerminal();
  void setTerminal(std::shared_ptr<terminal::Terminal> terminal);

  // Releases the terminal, the entry object and the setting, in that order.
  void releaseAll();

 private:
  terminal::TerminalLibrary& library_;
  mutable std::mutex mutex_;
  std::shared_ptr<terminal::POSLinkSemi> posLinkSemi_;
  std::shared_ptr<terminal::CommunicationSetting> currentCommSetting_;
  std::shared_ptr<terminal::Terminal> currentTerminal_;
};

}  // namespace kestrio::host
