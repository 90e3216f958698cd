#pragma once
#include <functional>
#include <thread>

namespace kestrio::host {

// Runs one terminal call on a detached thread of its own: calls are neither
// queued nor serialised. Throws std::system_error when no thread can be started;
// the channel handler answers that with its exception reply.
inline void startTerminalWorker(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace kestrio::host
