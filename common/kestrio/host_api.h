#pragma once
// The interface between the program `kestrio` and the application module `app.so`.
// The host loads the module and calls its one exported entry function with a
// HostInterface; both sides are built from this header with the same compiler and Qt.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QMainWindow;

namespace kestrio {

// Replies to one binary message. Callable from any thread, exactly once counts:
// later calls are ignored. An empty reply means "no reply" (no handler, or the
// handler gave nothing back); callers turn it into a "channel-error". Encoded
// messages are never empty, so the two cannot be confused.
using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Named channels carrying bytes, one handler per channel. Handlers run on the UI
// thread; replies may come from any thread and are delivered on the UI thread,
// or dropped once the messenger has shut down.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  // Sets or, with an empty handler, removes the handler of a channel.
  virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
  virtual bool hasHandler(const QString& channel) const = 0;
  // Sends a message; onReply runs once on the UI thread (unless the messenger shuts
  // down first).
  virtual void send(const QString& channel, const QByteArray& message,
                    std::function<void(const QByteArray&)> onReply) = 0;
};

// One native facility the host registered for the module, by kind.
struct PluginEntry {
  QString name;      // the registrar name, e.g. "secure_storage"
  QString facility;  // what serves it here
  bool noOpHere;     // true when Linux has nothing to do for it
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  virtual QList<PluginEntry> entries() const = 0;
  virtual bool contains(const QString& name) const = 0;
};

// The window-frame kit's function table, exported by the host. The window stays
// hidden until the module calls `show` (it declares the window ready) and the
// first frame has rendered, whichever comes later.
struct WindowFrameTable {
  void (*show)();
  void (*setTitle)(const char* utf8);
  void (*setSize)(int width, int height);
  void (*setMinimumSize)(int width, int height);
  void (*center)();
  void (*minimize)();
  void (*maximize)();
  void (*restore)();
  void (*setFullScreen)(bool on);
  bool (*isFullScreen)();
  bool (*isMaximized)();
  void (*startMove)();
  void (*close)();
  // The top-left corner of the window's frame on the desktop, in logical pixels; false
  // when there is no window.
  bool (*position)(int* x, int* y);
  // Moves the window's frame there when its top strip stays reachable on a monitor now
  // attached; otherwise the window stays where it is and the answer is false.
  bool (*setPosition)(int x, int y);
};

struct HostInterface {
  QMainWindow* window;
  BinaryMessenger* messenger;
  PluginRegistry* plugins;
  const WindowFrameTable* frame;
  QStringList arguments;  // after the program name, UTF-8
};

// Returns 0 when the module is up; anything else makes the host exit with 1.
using AppEntryFunction = int (*)(const HostInterface* host);
inline constexpr const char* kAppEntrySymbol = "kestrio_app_main";

}  // namespace kestrio
