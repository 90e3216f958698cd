#pragma once
// Golden texts of the receipt layouts for tests: the printer commands shown as tags, the
// files in docs/receipts/. KESTRIO_UPDATE_GOLDEN=1 rewrites them from the layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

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

inline void expectGolden(const QString& name, const QString& text) {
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
