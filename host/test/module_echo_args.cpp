// A module that reports the arguments the host handed it, one line each, then declares
// the window ready.
#include <cstdio>

#include "kestrio/host_api.h"

extern "C" __attribute__((visibility("default"))) int kestrio_app_main(const kestrio::HostInterface* host) {
  std::fprintf(stderr, "[EchoModule] %d arguments\n", static_cast<int>(host->arguments.size()));
  for (const QString& argument : host->arguments)
    std::fprintf(stderr, "[EchoModule] argument <%s>\n", argument.toUtf8().constData());
  host->frame->show();
  return 0;
}
