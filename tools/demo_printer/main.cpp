// kestrio-printer: raw ESC/POS printers on loopback for the demo store. Each job is kept
// under --dir with a readable rendering and a picture of the paper beside it, and
// announced with one line.
//   kestrio-printer --dir DIR NAME=PORT [NAME=PORT ...]
#include <QGuiApplication>
#include <QDateTime>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/services/print_jobs/test/loopback_printer.h"
#include "tools/demo_printer/job_archive.h"

using namespace kestrio;

int main(int argc, char** argv) {
  // The pictures of the jobs are drawn without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const int at = args.indexOf("--dir");
  if (at < 0 || at + 1 >= args.size()) {
    std::fprintf(stderr, "usage: kestrio-printer --dir DIR NAME=PORT [NAME=PORT ...]\n");
    return 2;
  }
  const QString dir = args[at + 1];
  std::vector<std::unique_ptr<testing::LoopbackPrinter>> printers;
  for (int i = 0; i < args.size(); ++i) {
    if (i == at || i == at + 1) continue;
    const QStringList pair = args[i].split('=');
    bool ok = false;
    const uint port = pair.size() == 2 ? pair[1].toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535 || pair[0].isEmpty() || pair[0].contains('/')) {
      std::fprintf(stderr, "kestrio-printer: not NAME=PORT: %s\n", qPrintable(args[i]));
      return 2;
    }
    auto printer = std::make_unique<testing::LoopbackPrinter>(static_cast<quint16>(port));
    if (!printer->listening()) {
      std::fprintf(stderr, "kestrio-printer: %s: cannot listen on 127.0.0.1:%u: %s\n", qPrintable(pair[0]), port,
                   qPrintable(printer->errorString()));
      continue;
    }
    const QString name = pair[0];
    printer->onPrint = [dir, name](const QByteArray& job) {
      if (job.isEmpty()) return;  // a connection that only probed the port
      QString error;
      const auto kept = demo_printer::archiveJob(dir, name, job, QDateTime::currentDateTime(), &error);
      if (kept)
        std::printf("%s\n", qPrintable(demo_printer::jobLine(dir, name, *kept)));
      else
        std::fprintf(stderr, "kestrio-printer: %s: could not keep a job: %s\n", qPrintable(name), qPrintable(error));
      std::fflush(stdout);
    };
    printers.push_back(std::move(printer));
  }
  if (printers.empty()) return 1;
  return app.exec();
}
