/*
 * Reads values out of loosely shaped ticket and configuration records and turns them into the
 * words, labels and counts a receipt shows. Nearly every lookup goes through `at`, which yields
 * null for a missing key or a non-object, and `textOf` turns that null into an empty string, so
 * chained lookups need no checks between steps. The money helpers parse through `numOrNull`, while
 * the language choice in `statusLabelFromFacts` rests on `cfgBool` and `lan2Code`. Nothing here
 * keeps state between calls.
 */
#include "app/domain/receipts/receipt_rules.h"

#include <cmath>

#include "app/domain/orders/order_kinds.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/string_utils.h"

namespace kestrio::receipt_rules {
namespace {

// The result refers into `map` or to the shared static null, so callers can chain calls and hold
// the address, but only as long as `map` lives.
const Json& at(const Json& map, const std::string& key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  const auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

// Falls back to an empty object when the entry is missing or malformed, so `cfgBool` can call
// `contains` on the result unchecked.
const Json& overrideEntry(const Json& config) {
  static const Json empty = Json::object();
  const Json& entry = at(config, "printer");
  return entry.is_object() ? entry : empty;
}

QString fixed2(double v) { return QString::number(v, 'f', 2); }

}  // namespace

QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(numberText(value));
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

QString shownText(const QString& text) {
  QString out = text;
  out.removeIf([](QChar c) {
    // Tabs and carriage returns go too: "a\r\nb" becomes "a\nb". The upper range covers DEL and
    // the C1 controls.
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F);
  });
  return out;
}

QString customerNote(const Json& ticket) {
  return shownText(textOf(at(at(at(ticket, "data"), "customer"), "cust_msg")));
}

bool repeatsCustomerNote(const Json& line, const QString& customerNote) {
  // Both sides pass through `shownText` before the comparison; otherwise a note holding a dropped
  // control character would not match its own line.
  return !customerNote.isEmpty() && textOf(at(line, "kind")) == QLatin1String("NOTE") &&
         !isDeleteOrVoid(textOf(at(line, "status"))) && shownText(textOf(at(line, "name"))) == customerNote;
}

QString cfgStr(const Json& config, const std::string& key, const QString& fallback) {
  const QString entry = textOf(at(overrideEntry(config), key));
  // An empty text in the `printer` entry does not override; the lookup moves on to the top level
  // and then to `fallback`.
  if (!entry.isEmpty()) return entry;
  const QString top = textOf(at(config, key));
  return top.isEmpty() ? fallback : top;
}

bool cfgBool(const Json& config, const std::string& key, bool fallback) {
  const Json& entry = overrideEntry(config);
  // Presence alone decides here, unlike in `cfgStr`: a `printer` value of false or null hides a
  // top-level true. Only a JSON true counts, so the text "true" reads as false.
  if (entry.contains(key)) return entry.at(key) == Json(true);
  if (config.is_object() && config.contains(key)) return config.at(key) == Json(true);
  return fallback;
}

std::optional<double> numOrNull(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const auto parsed = parseDouble(value.get<std::string>());
    // Rejects a text that parses to infinity or NaN, which would otherwise spread through every
    // sum it enters.
    if (parsed && std::isfinite(*parsed)) return parsed;
  }
  return std::nullopt;
}

double moneyNum(const Json& value) { return numOrNull(value).value_or(0); }

QString titleCase(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  QString lower = trimmed.toLower();
  lower[0] = lower[0].toUpper();
  return lower;
}

QString serviceLabelForLocale(const QString& kind, const l10n::AppLocalizations& l10n) {
  const QString trimmed = kind.trimmed();
  if (trimmed.isEmpty()) return {};
  const auto known = getOrderKind(trimmed.toStdString());
  return known ? tileLabel(l10n, QString::fromStdString(known->key)) : titleCase(trimmed);
}

QString paidLabelForLocale(bool unpaid, const l10n::AppLocalizations& l10n) {
  return l10n.text(unpaid ? QStringLiteral("recall_unpaid") : QStringLiteral("recall_paid"));
}

QString statusLabel(const QString& status) {
  const QString trimmed = status.trimmed();
  if (trimmed.isEmpty()) return {};
  // Title case alone would give "Unpaid", so this spelling is set by hand. Other words fall
  // through, such as "CLOSED" to "Closed".
  if (trimmed.toUpper() == QLatin1String("UNPAID")) return QStringLiteral("UnPaid");
  if (trimmed.toUpper() == QLatin1String("PAID")) return QStringLiteral("Paid");
  return titleCase(trimmed);
}

QString lan2Code(const Json& config) {
  const QString code = textOf(at(config, "lan2_code"));
  return code.isEmpty() ? QStringLiteral("zh") : code;
}

QString statusLabelFromFacts(const Json& ticket, const Json& config, const QString& status) {
  const Json& facts = at(ticket, "facts");
  // A void outranks the paid state, so this test has to come before `unpaid` is read.
  if (at(facts, "order_voided") == Json(true) || at(ticket, "voided") == Json(true))
    return QStringLiteral("** VOID **");
  if (!facts.is_object() || !facts.contains("unpaid")) return statusLabel(status);
  const bool unpaid = facts.at("unpaid") == Json(true);
  const QString english = paidLabelForLocale(unpaid, l10n::AppLocalizations(l10n::AppLanguage::en));
  const QString second = paidLabelForLocale(unpaid, l10n::localizationsForCode(lan2Code(config)));
  // `lan2_only` is tested before `dual_lan` and wins when both are on. An empty translation falls
  // through to English, so the status never prints blank for want of a translation.
  if (cfgBool(config, "lan2_only", false) && !second.isEmpty()) return second;
  if (!cfgBool(config, "dual_lan", false)) return english;
  // With both languages on, the words are joined by a space; identical words are printed once.
  return second.isEmpty() || second == english ? english : english + QLatin1Char(' ') + second;
}

QString serverName(const Json& ticket, const Json& orderData, QString (*clean)(const QString&)) {
  // Listed by priority: the first value that is not null wins. Keeping addresses works because
  // `at` returns references to stored values or to its static null, never to temporaries.
  const Json* candidates[] = {&at(at(ticket, "facts"), "server_name"),
                              &at(ticket, "server_name"),
                              &at(ticket, "server"),
                              &at(ticket, "cashier"),
                              &at(ticket, "server_id"),
                              &at(orderData, "server_name"),
                              &at(orderData, "server_id")};
  for (const Json* value : candidates) {
    if (value->is_null()) continue;
    // An empty name stops the search: the ticket says it has no server.
    return clean(textOf(*value));
  }
  return {};
}

CustomerInfo customerInfo(const Json& ticket, QString (*clean)(const QString&)) {
  const Json& facts = at(ticket, "facts");
  // The facts keep the digits; the ticket shows them as a phone.
  return {clean(formatPhoneNumber(textOf(at(facts, "customer_phone")))), clean(textOf(at(facts, "customer_name")))};
}

bool isDeleteOrVoid(const QString& status) {
  // The match is exact, so callers must pass the status in upper case and without padding.
  return status == QLatin1String("VOID") || status == QLatin1String("DELETE") || status == QLatin1String("TO_VOID") ||
         status == QLatin1String("TO_DELETE");
}

int itemCount(const Json& details) {
  if (!details.is_array()) return 0;
  double total = 0;
  for (const Json& line : details) {
    if (!line.is_object()) continue;
    const QString kind = textOf(at(line, "kind")).toUpper();
    if (kind == QLatin1String("NOTE") || kind == QLatin1String("SEPARATOR")) continue;
    const Json& count = at(line, "count");
    // A missing count means one piece, and a text that parses as neither integer nor real keeps
    // the default of 1 below.
    const std::string text = (count.is_null() ? QStringLiteral("1") : textOf(count).trimmed()).toStdString();
    double value = 1;
    if (const auto whole = parseInt64(text)) {
      value = static_cast<double>(*whole);
    } else if (const auto real = parseDouble(text)) {
      value = *real;
    }
    // Rounds per line, not at the end, with halves going away from zero: counts of "0.5", "0.5"
    // and "2" give 1 + 1 + 2 = 4, not 3.
    total += std::round(value);
  }
  return static_cast<int>(total);
}

QString extraDollar(const Json& entry) {
  const QString text = textOf(at(entry, "extra_dollar"));
  const auto value = parseDouble(text.toStdString());
  // The stored text is shown as written, so "1.50" gives "+$1.50"; zero or unparsable text gives
  // an empty string.
  return value && *value != 0 ? QStringLiteral("+$") + text : QString();
}

QString itemDiscountLabel(const Json& detail) {
  const auto percent = numOrNull(at(detail, "perc_disc"));
  if (percent && *percent > 0) {
    const double r = std::round(*percent);
    const QString shown =
        std::abs(*percent - r) < 0.001 ? QString::number(static_cast<long long>(r)) : QString::number(*percent, 'f', 1);
    return QStringLiteral(" [") + shown + QStringLiteral("% OFF]");
  }
  // Reached only without a positive percentage, so a line carries one discount label at most. The
  // first credit with a positive amount wins: 2.5 gives " [$2.50 OFF]".
  const Json& subs = at(detail, "subs");
  if (subs.is_array()) {
    for (const Json& sub : subs) {
      if (!sub.is_object() || textOf(at(sub, "kind")) != QLatin1String("DISC") ||
          textOf(at(sub, "type")) != QLatin1String("CREDIT"))
        continue;
      const double amount = moneyNum(at(sub, "unit_price"));
      if (amount > 0) return QStringLiteral(" [$") + fixed2(amount) + QStringLiteral(" OFF]");
    }
  }
  return {};
}

double modUnitPrice(const Json& mod) {
  const auto price = numOrNull(at(at(at(mod, "prices"), "unit_price"), "price"));
  // The nested price wins even at 0; the flat `unit_price` is used only when the nested one is
  // absent or not a number.
  return price ? *price : moneyNum(at(mod, "unit_price"));
}

}  // namespace kestrio::receipt_rules
