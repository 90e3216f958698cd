#pragma once
// Golden texts of the receipt layouts for tests: the printer commands shown as tags, the
// files in docs/receipts/. KESTRIO_UPDATE_GOLDEN=1 rewrites them from the layout. Every
// golden text is also printed to bytes and read back: no line may be wider than the paper.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/test/paper_width_check.h"

namespace kestrio::testing {

inline QString tagged(const QString& text) {
  const std::pair<QString, const char*> tags[] = {
      {QString(QChar(0x1B)) + QChar(0x45) + QChar(0x01), "{bold}"},
      {QString(QChar(0x1B)) + QChar(0x45) + QChar(0x00), "{/bold}"},
      {QString(QChar(0x1D)) + QChar(0x21) + QChar(0x11), "{big}"},
      {QString(QChar(0x1D)) + QChar(0x21) + QChar(0x00), "{normal}"},
  };
  QString out = text;
  for (const auto& [bytes, tag] : tags) out.replace(bytes, QLatin1String(tag));
  out.replace(QLatin1Char('\r'), QLatin1String("{CR}"));
  return out;
}

// The layout's job, as the printer gets it, has no line wider than the paper.
inline void expectFitsPaper(const QString& name, const QString& text, int paperColumns) {
  const PrinterBase printer({.is80mm = paperColumns > 32});
  const RasterResult job = printer.rawTextJob(text);
  ASSERT_TRUE(job.ok()) << name.toStdString() << ": " << job.message();
  const std::vector<PrintedLine> wide = linesWiderThanPaper(job.value(), paperColumns);
  EXPECT_TRUE(wide.empty()) << name.toStdString() << "\n" << describeWideLines(wide, paperColumns);
}

inline void expectGolden(const QString& name, const QString& text, int paperColumns = 48) {
  expectFitsPaper(name, text, paperColumns);
  const QString path =
      QDir(qEnvironmentVariable("KESTRIO_SOURCE_DIR")).filePath(QStringLiteral("docs/receipts/") + name + ".txt");
  if (qEnvironmentVariableIntValue("KESTRIO_UPDATE_GOLDEN") == 1) {
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(tagged(text).toUtf8());
    return;
  }
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_EQ(tagged(text).toStdString(), QString::fromUtf8(in.readAll()).toStdString()) << name.toStdString();
}

}  // namespace kestrio::testing
