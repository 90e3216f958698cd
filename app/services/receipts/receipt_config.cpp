// How the receipt layouts read their configuration, the tip presets, and the labels
// they share (order title, paid and void status, server, customer).
#include <cmath>

#include "app/domain/orders/order_kinds.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/utils/string_utils.h"
#include "app/state/settings_values.h"

namespace kestrio {

using settings::member;
namespace {

const Json& overrideEntry(const ReceiptConfig& config) {
  static const Json empty = Json::object();
  const Json& entry = member(config, "printer");
  return entry.is_object() ? entry : empty;
}

QString lan2Code(const ReceiptConfig& config) {
  const QString code = ReceiptPrinter::textOf(member(config, "lan2_code"));
  return code.isEmpty() ? QStringLiteral("zh") : code;
}

}  // namespace

QString ReceiptPrinter::sizeCommand(int size) {
  QString text;
  text.append(QChar(0x1D)).append(QChar(0x21)).append(QChar(size == 2 ? 0x11 : 0x00));
  return text;
}

QString ReceiptPrinter::textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(numberText(value));
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

QString ReceiptPrinter::_cfgStr(const ReceiptConfig& config, const std::string& key, const QString& fallback) {
  const QString entry = textOf(member(overrideEntry(config), key));
  if (!entry.isEmpty()) return entry;
  const QString top = textOf(member(config, key));
  return top.isEmpty() ? fallback : top;
}

bool ReceiptPrinter::_cfgBool(const ReceiptConfig& config, const std::string& key, bool fallback) {
  const Json& entry = overrideEntry(config);
  if (entry.contains(key)) return entry.at(key) == Json(true);
  if (config.is_object() && config.contains(key)) return config.at(key) == Json(true);
  return fallback;
}

int ReceiptPrinter::_cfgInt(const ReceiptConfig& config, const std::string& key, int fallback) {
  const Json& entry = member(overrideEntry(config), key);
  const Json& top = member(config, key);
  if (entry.is_number()) return static_cast<int>(safeInt(entry, fallback));
  if (top.is_number()) return static_cast<int>(safeInt(top, fallback));
  const QString text = (entry.is_null() ? textOf(top) : textOf(entry)).trimmed();
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : fallback;
}

QString ReceiptPrinter::_cfgFont(const ReceiptConfig& config) { return fontScale(_cfgInt(config, "cc_amount_size", 1)); }

std::optional<double> ReceiptPrinter::_numOrNull(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const auto parsed = parseDouble(value.get<std::string>());
    if (parsed && std::isfinite(*parsed)) return parsed;
  }
  return std::nullopt;
}

std::vector<double> ReceiptPrinter::_tipPresetPercents(const ReceiptConfig& config) {
  std::vector<double> presets;
  for (const char* key : {"tip1", "tip2", "tip3"}) {
    const auto value = _numOrNull(member(config, key));
    if (value && *value > 0) presets.push_back(*value / 100);
  }
  return presets.empty() ? _gratPercents(config) : presets;
}

std::vector<double> ReceiptPrinter::_gratPercents(const ReceiptConfig& config) {
  std::vector<double> out;
  const Json& gratuity = member(member(config, "fees"), "gratuity");
  if (!gratuity.is_array()) return out;
  for (const Json& element : gratuity) {
    const auto value = _numOrNull(element);
    if (value && *value > 0) out.push_back(*value);
  }
  if (out.size() > 3) out.resize(3);
  return out;
}

QString ReceiptPrinter::_titleCase(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  QString lower = trimmed.toLower();
  lower[0] = lower[0].toUpper();
  return lower;
}

QString ReceiptPrinter::_serviceLabelForLocale(const QString& kind, const l10n::AppLocalizations& l10n) {
  const QString trimmed = kind.trimmed();
  if (trimmed.isEmpty()) return {};
  const auto known = getOrderKind(trimmed.toStdString());
  return known ? tileLabel(l10n, QString::fromStdString(known->key)) : _titleCase(trimmed);
}

QString ReceiptPrinter::orderTitle(const QString& kind, const ReceiptConfig& config) {
  QString english = _serviceLabelForLocale(kind, l10n::AppLocalizations(l10n::AppLanguage::en));
  if (english.isEmpty()) english = QStringLiteral("ORDER");
  QString second = _serviceLabelForLocale(kind, l10n::localizationsForCode(lan2Code(config)));
  if (second.isEmpty()) second = english;
  if (_cfgBool(config, "lan2_only", false) && !second.isEmpty()) return second;
  if (_cfgBool(config, "dual_lan", false)) return english == second ? english : second + QLatin1Char(' ') + english;
  return english;
}

QString ReceiptPrinter::_paidLabelForLocale(bool unpaid, const l10n::AppLocalizations& l10n) {
  return l10n.text(unpaid ? QStringLiteral("recall_unpaid") : QStringLiteral("recall_paid"));
}

QString ReceiptPrinter::_statusLabel(const QString& status) {
  const QString trimmed = status.trimmed();
  if (trimmed.isEmpty()) return {};
  if (trimmed.toUpper() == QLatin1String("UNPAID")) return QStringLiteral("UnPaid");
  if (trimmed.toUpper() == QLatin1String("PAID")) return QStringLiteral("Paid");
  return _titleCase(trimmed);
}

QString ReceiptPrinter::_statusLabelFromFacts(const Json& ticket, const ReceiptConfig& config, const QString& status) {
  const Json& facts = member(ticket, "facts");
  if (member(facts, "order_voided") == Json(true) || member(ticket, "voided") == Json(true)) return QStringLiteral("** VOID **");
  if (!facts.is_object() || !facts.contains("unpaid")) return _statusLabel(status);
  const bool unpaid = facts.at("unpaid") == Json(true);
  const QString english = _paidLabelForLocale(unpaid, l10n::AppLocalizations(l10n::AppLanguage::en));
  const QString second = _paidLabelForLocale(unpaid, l10n::localizationsForCode(lan2Code(config)));
  if (_cfgBool(config, "lan2_only", false) && !second.isEmpty()) return second;
  if (!_cfgBool(config, "dual_lan", false)) return english;
  return second.isEmpty() || second == english ? english : english + QLatin1Char(' ') + second;
}

QString ReceiptPrinter::_serverName(const Json& ticket, const Json& orderData, QString (*clean)(const QString&)) {
  const Json* candidates[] = {&member(member(ticket, "facts"), "server_name"), &member(ticket, "server_name"), &member(ticket, "server"),
                              &member(ticket, "cashier"),   &member(ticket, "server_id"),   &member(orderData, "server_name"),
                              &member(orderData, "server_id")};
  for (const Json* value : candidates) {
    if (value->is_null()) continue;
    // An empty name stops the search: the ticket says it has no server.
    return clean(textOf(*value));
  }
  return {};
}

ReceiptPrinter::CustomerInfo ReceiptPrinter::_customerInfo(const Json& ticket, QString (*clean)(const QString&)) {
  const Json& facts = member(ticket, "facts");
  // The facts keep the digits; the ticket shows them as a phone.
  return {clean(formatPhoneNumber(textOf(member(facts, "customer_phone")))), clean(textOf(member(facts, "customer_name")))};
}

}  // namespace kestrio
