// How the receipt layouts read their configuration, the tip presets, and the labels
// they share (order title, paid and void status, server, customer).
#include <cmath>

#include "app/domain/receipts/receipt_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/settings_values.h"
#include "app/utils/string_utils.h"

namespace kestrio {

using settings::member;
namespace {

// Falling back to one static empty object lets callers look up keys without checking the type
// first. Otherwise the reference points into config and lives no longer than it.
const Json& overrideEntry(const ReceiptConfig& config) {
  static const Json empty = Json::object();
  const Json& entry = member(config, "printer");
  return entry.is_object() ? entry : empty;
}

}  // namespace

// Emits GS ! n, the ESC/POS character size command, where 0x11 is double width and height. Only
// size 2 enlarges; 0, 1 or 3 all select normal size.
QString ReceiptPrinter::sizeCommand(int size) {
  QString text;
  text.append(QChar(0x1D)).append(QChar(0x21)).append(QChar(size == 2 ? 0x11 : 0x00));
  return text;
}

QString ReceiptPrinter::textOf(const Json& value) { return receipt_rules::textOf(value); }

QString ReceiptPrinter::_cfgStr(const ReceiptConfig& config, const std::string& key, const QString& fallback) {
  return receipt_rules::cfgStr(config, key, fallback);
}

bool ReceiptPrinter::_cfgBool(const ReceiptConfig& config, const std::string& key, bool fallback) {
  return receipt_rules::cfgBool(config, key, fallback);
}

// Looks for a number first, in the printer entry and then at the top level, and reads text only
// after that. So a top-level 2 beats an entry of "1".
int ReceiptPrinter::_cfgInt(const ReceiptConfig& config, const std::string& key, int fallback) {
  const Json& entry = member(overrideEntry(config), key);
  const Json& top = member(config, key);
  if (entry.is_number()) return static_cast<int>(safeInt(entry, fallback));
  if (top.is_number()) return static_cast<int>(safeInt(top, fallback));
  // An entry that is not null hides the top-level text even when it cannot be parsed: "abc" over
  // "5" gives the fallback. toInt takes whole numbers only, so "2.5" fails too.
  const QString text = (entry.is_null() ? textOf(top) : textOf(entry)).trimmed();
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : fallback;
}

QString ReceiptPrinter::_cfgFont(const ReceiptConfig& config) {
  return fontScale(_cfgInt(config, "cc_amount_size", 1));
}

std::optional<double> ReceiptPrinter::_numOrNull(const Json& value) { return receipt_rules::numOrNull(value); }

// Reads the top level, not the printer entry, and turns whole percents into fractions: 15 becomes
// 0.15. Missing, zero and negative presets are left out, so the result can be shorter than three;
// the gratuity list is used only when none remains.
std::vector<double> ReceiptPrinter::_tipPresetPercents(const ReceiptConfig& config) {
  std::vector<double> presets;
  for (const char* key : {"tip1", "tip2", "tip3"}) {
    const auto value = _numOrNull(member(config, key));
    if (value && *value > 0) presets.push_back(*value / 100);
  }
  return presets.empty() ? _gratPercents(config) : presets;
}

// Values here are taken as fractions already, so unlike tip1 to tip3 they are not divided by 100.
std::vector<double> ReceiptPrinter::_gratPercents(const ReceiptConfig& config) {
  std::vector<double> out;
  const Json& gratuity = member(member(config, "fees"), "gratuity");
  if (!gratuity.is_array()) return out;
  for (const Json& element : gratuity) {
    const auto value = _numOrNull(element);
    if (value && *value > 0) out.push_back(*value);
  }
  // Cut after the filter, so a leading 0 does not use up one of the three places.
  if (out.size() > 3) out.resize(3);
  return out;
}

QString ReceiptPrinter::_titleCase(const QString& text) { return receipt_rules::titleCase(text); }

QString ReceiptPrinter::_serviceLabelForLocale(const QString& kind, const l10n::AppLocalizations& l10n) {
  return receipt_rules::serviceLabelForLocale(kind, l10n);
}

QString ReceiptPrinter::orderTitle(const QString& kind, const ReceiptConfig& config) {
  QString english = _serviceLabelForLocale(kind, l10n::AppLocalizations(l10n::AppLanguage::en));
  if (english.isEmpty()) english = QStringLiteral("ORDER");
  QString second = _serviceLabelForLocale(kind, l10n::localizationsForCode(receipt_rules::lan2Code(config)));
  // Without this, a kind with no label would print as a blank followed by ORDER in dual mode;
  // equal titles are printed once below.
  if (second.isEmpty()) second = english;
  // Tested before dual_lan, so lan2_only wins when both switches are on.
  if (_cfgBool(config, "lan2_only", false) && !second.isEmpty()) return second;
  if (_cfgBool(config, "dual_lan", false)) return english == second ? english : second + QLatin1Char(' ') + english;
  return english;
}

QString ReceiptPrinter::_paidLabelForLocale(bool unpaid, const l10n::AppLocalizations& l10n) {
  return receipt_rules::paidLabelForLocale(unpaid, l10n);
}

QString ReceiptPrinter::_statusLabel(const QString& status) { return receipt_rules::statusLabel(status); }

QString ReceiptPrinter::_statusLabelFromFacts(const Json& ticket, const ReceiptConfig& config, const QString& status) {
  return receipt_rules::statusLabelFromFacts(ticket, config, status);
}

QString ReceiptPrinter::_serverName(const Json& ticket, const Json& orderData, QString (*clean)(const QString&)) {
  return receipt_rules::serverName(ticket, orderData, clean);
}

ReceiptPrinter::CustomerInfo ReceiptPrinter::_customerInfo(const Json& ticket, QString (*clean)(const QString&)) {
  const receipt_rules::CustomerInfo info = receipt_rules::customerInfo(ticket, clean);
  return {info.phone, info.name};
}

}  // namespace kestrio
