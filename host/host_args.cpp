#include "host/host_args.h"

#include <QStringDecoder>

namespace kestrio::host {

QStringList commandLineArguments(int argc, const char* const* argv) {
  QStringList out;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (!argv[i]) {
      out << QString();
      continue;
    }
    // An argument that does not decode is handed over as the empty text in its
    // place, rather than as a text with replacement characters in it.
    QStringDecoder decode(QStringDecoder::System);
    const QString text = decode(QByteArrayView(argv[i]));
    out << (decode.hasError() ? QString() : text);
  }
  return out;
}

}  // namespace kestrio::host
