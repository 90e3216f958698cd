#pragma once
// What a reader makes of a PDF, through poppler's tools: the document goes to a temporary
// file and the tool's output is read back.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrio::testing {

// The output of `program` (pdftotext, pdfinfo, pdffonts) over the document: `before`
// ahead of the file's name, `after` behind it.
inline QString pdfToolOutput(const QString& program, const QByteArray& pdf, const QStringList& before = {},
                             const QStringList& after = {}) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("receipt.pdf")));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(pdf);
  file.close();
  QProcess run;
  run.start(program, before + QStringList{file.fileName()} + after);
  if (!run.waitForFinished(30000)) return {};
  return QString::fromUtf8(run.readAllStandardOutput());
}

// The document's lines as pdftotext lays them out, trimmed, runs of blanks made one,
// empty lines left out.
inline QStringList pdfLines(const QByteArray& pdf) {
  QStringList out;
  const QString text = pdfToolOutput(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-layout")}, {QStringLiteral("-")});
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString shown = line.simplified();
    if (!shown.isEmpty()) out << shown;
  }
  return out;
}

}  // namespace kestrio::testing
