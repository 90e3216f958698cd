#pragma once
// The deployment's ".env.prod": one KEY=value per line.
#include <QByteArray>
#include <QHash>
#include <QString>

#include "kestrio/result.h"

namespace kestrio {

// Lines without "=" and lines starting with "#" are skipped; a leading "export " is
// dropped; an unquoted value loses a trailing "# comment" and surrounding blanks; a
// value in single or double quotes loses its quotes and keeps everything inside.
QHash<QString, QString> parseDotenv(const QByteArray& text);

enum class EnvOutcome { found, missing };
using EnvResult = Result<EnvOutcome, QString>;

class DotEnv {
 public:
  DotEnv() = default;
  explicit DotEnv(QHash<QString, QString> values) : values_(std::move(values)) {}

  // A missing file loads as empty, so every key then reads as missing.
  static DotEnv loadFile(const QString& path);

  // The value, unchanged, when present and not empty (blanks count as present);
  // otherwise "Missing env `<KEY>` in dotenv.".
  EnvResult env(const QString& key) const;

 private:
  QHash<QString, QString> values_;
};

}  // namespace kestrio
