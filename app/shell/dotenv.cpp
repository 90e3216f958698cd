#include "app/shell/dotenv.h"

#include <QFile>
#include <QStringList>

namespace kestrio {

QHash<QString, QString> parseDotenv(const QByteArray& text) {
  QHash<QString, QString> values;
  for (QString line : QString::fromUtf8(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'#')) continue;
    if (trimmed.startsWith(QLatin1String("export "))) trimmed = trimmed.mid(7).trimmed();
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0) continue;
    const QString key = trimmed.left(eq).trimmed();
    if (key.isEmpty()) continue;
    QString value = trimmed.mid(eq + 1).trimmed();
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'');
    if (quoted) {
      const qsizetype close = value.indexOf(value.front(), 1);
      value = close > 0 ? value.mid(1, close - 1) : value.mid(1);
    } else {
      const qsizetype hash = value.indexOf(u'#');
      if (hash >= 0) value = value.left(hash).trimmed();
    }
    values.insert(key, value);
  }
  return values;
}

DotEnv DotEnv::loadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return DotEnv();
  return DotEnv(parseDotenv(file.readAll()));
}

EnvResult DotEnv::env(const QString& key) const {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd() || it->isEmpty()) {
    return EnvResult::failure(EnvOutcome::missing, "Missing env `" + key.toStdString() + "` in dotenv.");
  }
  return EnvResult::success(EnvOutcome::found, *it);
}

}  // namespace kestrio
