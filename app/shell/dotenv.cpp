#include "app/shell/dotenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace kestrio {

QHash<QString, QString> parseDotenv(const QByteArray& text) {
  static const QRegularExpression trailingComment(QStringLiteral("[ \\t]+#"));
  QHash<QString, QString> values;
  for (QString line : QString::fromUtf8(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.trimmed().startsWith(u'#')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    QString key = line.left(eq).trimmed();
    if (key.startsWith(QLatin1String("export "))) key = key.mid(7).trimmed();
    if (key.isEmpty()) continue;
    // The value is kept as written: only quotes, or a comment after a blank, come off.
    QString value = line.mid(eq + 1);
    const QString start = value.trimmed();
    const bool quoted = start.size() >= 2 && (start.front() == u'"' || start.front() == u'\'');
    if (quoted) {
      const qsizetype close = start.indexOf(start.front(), 1);
      value = close > 0 ? start.mid(1, close - 1) : start.mid(1);
    } else if (const auto comment = trailingComment.match(value); comment.hasMatch()) {
      value = value.left(comment.capturedStart());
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
