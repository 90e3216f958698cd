#include "host/host_args.h"

namespace kestrio::host {

QStringList commandLineArguments(int argc, const char* const* argv) {
  QStringList out;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    out << (argv[i] ? QString::fromLocal8Bit(argv[i]) : QString());
  }
  return out;
}

}  // namespace kestrio::host
