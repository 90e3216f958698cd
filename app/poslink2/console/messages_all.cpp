#include "app/poslink2/console/messages_all.h"

#include <QFile>
#include <QHash>

#include "kestrio/json.h"

static void initConsoleMessages() { Q_INIT_RESOURCE(console_messages); }

namespace kestrio::poslink {
namespace {

struct MessageTable {
  QStringList keys;
  QHash<QString, QString> texts;
};

MessageTable readTable(const QString& registryName) {
  static const bool resources = (initConsoleMessages(), true);
  (void)resources;
  MessageTable table;
  QFile file(QStringLiteral(":/kestrio/poslink/console/messages/%1.json").arg(registryName));
  if (!file.open(QIODevice::ReadOnly)) return table;
  const QByteArray bytes = file.readAll();
  const Json doc = Json::parse(bytes.begin(), bytes.end());
  for (const auto& [key, text] : doc.items()) {
    table.keys.push_back(QString::fromStdString(key));
    table.texts.insert(table.keys.back(), QString::fromStdString(text.get<std::string>()));
  }
  return table;
}

// Registered tables stay until the process ends; the UI thread is the only user.
QHash<QString, MessageTable>& registered() {
  static QHash<QString, MessageTable> tables;
  return tables;
}

QString& defaultLocaleName() {
  static QString name;
  return name;
}

bool known(const QString& name) { return name == QLatin1String("en") || name == QLatin1String("zh"); }

// The first of the name, its canonical form and its short form that passes `accept`.
template <typename Accept>
std::optional<QString> findLocale(const QString& name, Accept accept) {
  for (const QString& candidate : {name, canonicalizedLocale(name), shortLocale(name)})
    if (accept(candidate)) return candidate;
  return std::nullopt;
}

}  // namespace

QString canonicalizedLocale(const QString& name) {
  if (name == QLatin1String("C")) return QStringLiteral("en_ISO");
  if (name.size() < 5) return name;
  int separator = -1;
  if (name[2] == u'-' || name[2] == u'_')
    separator = 2;
  else if (name[3] == u'-' || name[3] == u'_')
    separator = 3;
  if (separator < 0) return name;
  QString region = name.mid(separator + 1);
  if (region.size() <= 3) region = region.toUpper();
  return name.left(separator) + u'_' + region;
}

QString shortLocale(const QString& name) { return name.size() < 2 ? name : name.left(2).toLower(); }

bool initializeMessages(const QString& localeName) {
  const std::optional<QString> chosen = findLocale(localeName, known);
  if (!chosen) return false;
  if (!registered().contains(*chosen)) registered().insert(*chosen, readTable(*chosen));
  return true;
}

QString defaultMessageLocale() { return defaultLocaleName(); }
void setDefaultMessageLocale(const QString& name) { defaultLocaleName() = name; }

std::optional<QString> lookupMessage(const QString& key) {
  const auto name = findLocale(defaultLocaleName(), [](const QString& n) { return registered().contains(n); });
  if (!name) return std::nullopt;
  const MessageTable& table = registered()[*name];
  const auto it = table.texts.constFind(key);
  if (it == table.texts.constEnd()) return std::nullopt;
  return *it;
}

QStringList messageKeys(const QString& registryName) { return readTable(registryName).keys; }

}  // namespace kestrio::poslink
