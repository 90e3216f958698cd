#pragma once
#include <QLibrary>
#include <QString>
#include <memory>

#include "kestrio/host_api.h"

namespace kestrio::host {

// The module project: where the module lives and what it is started with.
struct EngineProject {
  QString dataDir;  // "<program folder>/data"
  QString modulePath() const { return dataDir + "/app.so"; }
  QStringList arguments;
};

// Loads app.so and runs its entry function once.
class Engine {
 public:
  explicit Engine(EngineProject project);
  ~Engine();

  // Returns false with error() set when the module is missing, has no entry
  // point, or its entry reports failure.
  bool start(const HostInterface& host);
  const QString& error() const { return error_; }

 private:
  EngineProject project_;
  HostInterface host_{};  // kept here: the module may hold on to the pointer
  QLibrary library_;
  QString error_;
};

}  // namespace kestrio::host
