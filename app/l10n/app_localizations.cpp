#include "app/l10n/app_localizations.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <array>
#include <stdexcept>

#include "app/utils/log.h"
#include "kestrio/json.h"

static void initL10nResources() { Q_INIT_RESOURCE(l10n); }

namespace kestrio::l10n {
namespace {

constexpr std::array kLanguages = {AppLanguage::en, AppLanguage::ja, AppLanguage::ko, AppLanguage::vi, AppLanguage::zh};

struct Table {
  QStringList names;  // file order
  QHash<QString, QString> texts;
};

Table loadTable(AppLanguage language) {
  static const bool registered = (initL10nResources(), true);
  (void)registered;
  Table table;
  QFile file(QStringLiteral(":/kestrio/l10n/catalogue/%1.json").arg(languageCode(language)));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("UI text catalogue resource missing");
  const QByteArray bytes = file.readAll();
  const Json doc = Json::parse(bytes.begin(), bytes.end());
  for (const auto& [name, text] : doc.items()) {
    const QString key = QString::fromStdString(name);
    table.names.push_back(key);
    table.texts.insert(key, QString::fromStdString(text.get<std::string>()));
  }
  return table;
}

// Parsed once per language, on first use; the UI thread is the only reader.
const Table& table(AppLanguage language) {
  static std::array<std::optional<Table>, kLanguages.size()> tables;
  auto& slot = tables[static_cast<size_t>(language)];
  if (!slot) slot = loadTable(language);
  return *slot;
}

void reportMissing(const QString& name) {
  static QSet<QString> reported;
  if (reported.contains(name)) return;
  reported.insert(name);
  logw(QStringLiteral("AppLocalizations"), QStringLiteral("No catalogue entry"), name);
}

}  // namespace

QString languageCode(AppLanguage language) {
  switch (language) {
    case AppLanguage::en:
      return QStringLiteral("en");
    case AppLanguage::ja:
      return QStringLiteral("ja");
    case AppLanguage::ko:
      return QStringLiteral("ko");
    case AppLanguage::vi:
      return QStringLiteral("vi");
    case AppLanguage::zh:
      return QStringLiteral("zh");
  }
  return QStringLiteral("en");
}

QString AppLocalizations::text(const QString& name) const {
  const auto& texts = table(language_).texts;
  const auto it = texts.constFind(name);
  if (it == texts.constEnd()) {
    reportMissing(name);
    return name;
  }
  return *it;
}

bool AppLocalizations::contains(const QString& name) const { return table(language_).texts.contains(name); }

QString AppLocalizations::count(const QString& name, int n) const {
  return format(name + (n == 1 ? QStringLiteral("_one") : QStringLiteral("_many")), QString::number(n));
}

QString filledIn(QString pattern, const QStringList& values) {
  qsizetype from = 0;
  for (const QString& value : values) {
    const qsizetype at = pattern.indexOf(QLatin1String("{}"), from);
    if (at < 0) break;
    pattern.replace(at, 2, value);
    from = at + value.size();
  }
  return pattern;
}

QString AppLocalizations::format(const QString& name, const QString& argument) const {
  QString pattern = text(name);
  const qsizetype at = pattern.indexOf(QLatin1String("{}"));
  if (at < 0) return pattern;
  return pattern.replace(at, 2, argument);
}

const QStringList& AppLocalizations::formattingOperations() {
  static const QStringList names = {
      QStringLiteral("auto_close_seconds"), QStringLiteral("auto_confirm_seconds"), QStringLiteral("card_pay_amount"),
      QStringLiteral("done_countdown"),     QStringLiteral("no_thanks_countdown"),  QStringLiteral("open_orders_count"),
      QStringLiteral("order_num"),          QStringLiteral("pay_amount"),           QStringLiteral("table_name_label")};
  return names;
}

QStringList AppLocalizations::entryNames() { return table(AppLanguage::en).names; }

bool isSupportedLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::English:
    case QLocale::Japanese:
    case QLocale::Korean:
    case QLocale::Vietnamese:
    case QLocale::Chinese:
      return true;
    default:
      return false;
  }
}

AppLocalizations lookupAppLocalizations(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::English:
      return AppLocalizations(AppLanguage::en);
    case QLocale::Japanese:
      return AppLocalizations(AppLanguage::ja);
    case QLocale::Korean:
      return AppLocalizations(AppLanguage::ko);
    case QLocale::Vietnamese:
      return AppLocalizations(AppLanguage::vi);
    case QLocale::Chinese:
      return AppLocalizations(AppLanguage::zh);
    default:
      throw std::invalid_argument("AppLocalizations: unsupported locale " + locale.name().toStdString());
  }
}

}  // namespace kestrio::l10n
