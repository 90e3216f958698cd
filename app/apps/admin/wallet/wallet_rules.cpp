/*
 * Turns the backend's JSON and the typed amounts into what the wallet page shows and sends.
 * Records are read through text() and points(), which answer a missing or unfit value with an
 * empty text or a fallback, so the functions built on them need few checks of their own. Patterns
 * from the catalogue get their values through filledIn. A purchase starts in parseAmount, which
 * settles the amount to whole cents; the points, the label and the permission to pay are then
 * worked out from that one amount. The functions share no changing state, only constant tables.
 */
#include "app/apps/admin/wallet/wallet_rules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "app/utils/money.h"

namespace kestrio::wallet {

namespace {

const QString kWalletRulesGrey = QStringLiteral("#757575");

}  // namespace

// The codes are the ones walletTypeLook has rows for; a type added here without a row there would
// show the grey fallback.
std::vector<std::pair<QString, QString>> walletTypeChoices(const l10n::AppLocalizations& texts) {
  return {
      {QStringLiteral("POINTS"), texts.text(QStringLiteral("wallet_type_points"))},
      {QStringLiteral("PROMOTIONAL"), texts.text(QStringLiteral("wallet_type_promotional"))},
      {QStringLiteral("REFERRAL"), texts.text(QStringLiteral("wallet_type_referral"))},
      {QStringLiteral("CASHBACK"), texts.text(QStringLiteral("wallet_type_cashback"))},
  };
}

// The match is exact and case-sensitive: "points" would take the grey fallback, just as an empty
// code does.
WalletLook walletTypeLook(const QString& code) {
  struct Row {
    const char* code;
    WalletLook look;
  };
  static const Row rows[] = {
      {"POINTS", {QStringLiteral("#1E88E5"), QStringLiteral("🪙")}},
      {"PROMOTIONAL", {QStringLiteral("#8E24AA"), QStringLiteral("🎁")}},
      {"REFERRAL", {QStringLiteral("#00897B"), QStringLiteral("👥")}},
      {"CASHBACK", {QStringLiteral("#43A047"), QStringLiteral("💵")}},
  };
  for (const Row& r : rows)
    if (code == QLatin1String(r.code)) return r.look;
  return {kWalletRulesGrey, QStringLiteral("👛")};
}

// Grey belongs to "EXPIRE" here, so an unknown type falls to blue, unlike an unknown wallet type.
WalletLook txTypeLook(const QString& txType) {
  struct Row {
    const char* type;
    WalletLook look;
  };
  static const Row rows[] = {
      {"CREDIT", {QStringLiteral("#43A047"), QStringLiteral("⊕")}},
      {"DEBIT", {QStringLiteral("#E53935"), QStringLiteral("⊖")}},
      {"ADJUSTMENT", {QStringLiteral("#FB8C00"), QStringLiteral("🎚")}},
      {"EXPIRE", {kWalletRulesGrey, QStringLiteral("⏲")}},
  };
  for (const Row& r : rows)
    if (txType == QLatin1String(r.type)) return r.look;
  return {QStringLiteral("#1E88E5"), QStringLiteral("⇄")};
}

QString txSign(const QString& txType) {
  return txType == QLatin1String("CREDIT") ? QStringLiteral("+") : QStringLiteral("-");
}

QString categoryIcon(const QString& category) {
  struct Row {
    const char* category;
    const char* icon;
  };
  static const Row rows[] = {
      {"SMS", "💬"},      {"EMAIL", "✉"},       {"REPORT_GEN", "📊"},          {"RECEIPT_PRINT", "🧾"},
      {"API_CALL", "🔌"}, {"STORAGE", "☁"},     {"PURCHASE", "🛒"},         {"BONUS", "✨"},
      {"REFUND", "↺"},   {"PROMOTIONAL", "🎉"}, {"ADMIN_ADJUSTMENT", "🛡"},
  };
  for (const Row& r : rows)
    if (category == QLatin1String(r.category)) return QString::fromUtf8(r.icon);
  return QStringLiteral("🏷");
}

int pageCount(std::int64_t total) {
  if (total <= 0) return 1;
  // Adding 19 before the division rounds up: 21 + 19 = 40, and 40 / 20 = 2 pages. The limit is
  // applied while the number still has 64 bits, so 10000000 entries, or 500000 pages, become 9999
  // before the cast to int.
  const std::int64_t pages = (total + kTransactionsPerPage - 1) / kTransactionsPerPage;
  return static_cast<int>(std::min<std::int64_t>(pages, kMaxPages));
}

QString formatDateTime(const Json& value) {
  if (!value.is_string()) return {};
  const QString written = QString::fromStdString(value.get<std::string>()).trimmed();
  QDateTime t = QDateTime::fromString(written, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(written, Qt::ISODate);
  // Six fraction digits, as the backend writes them, are more than Qt reads.
  if (!t.isValid()) {
    // Keeps three fraction digits and drops the rest without rounding. The match ends at the first
    // non-digit, so the offset survives: ".123456+00:00" becomes ".123+00:00".
    static const QRegularExpression micro(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = written;
    trimmed.replace(micro, QStringLiteral("\\1"));
    t = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  }
  if (!t.isValid()) return {};
  // A time written without an offset parses as local time and must keep its written clock;
  // converting it would shift it by the machine's time zone. One with an offset moves to UTC:
  // 01:30 at +02:00 becomes 23:30 of the day before.
  if (t.timeSpec() != Qt::LocalTime) t = t.toUTC();
  const QDate d = t.date();
  const QTime h = t.time();
  // The year alone is not padded, so year 0999 reads "999".
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(h.hour(), 2, 10, QLatin1Char('0'))
      .arg(h.minute(), 2, 10, QLatin1Char('0'));
}

// Only JSON numbers count: the text "12" gives the fallback. Integers are taken first and never
// pass through a double, which could not hold every 64-bit value; fractions are cut toward zero,
// 12.9 to 12.
std::int64_t points(const Json& record, const char* key, std::int64_t fallback) {
  if (!record.is_object() || !record.contains(key)) return fallback;
  const Json& v = record[key];
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float() && std::isfinite(v.get<double>())) return static_cast<std::int64_t>(v.get<double>());
  return fallback;
}

// The key is checked before it is indexed, because operator[] on a constant object requires it to
// exist. A value that is not text comes back as its JSON form, so 5 reads "5".
QString text(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  const Json& v = record[key];
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Works on the text rather than on a parsed double, so "1.005" becomes 101 cents and then 1.01.
// Text that gives no cents, such as "abc" or "inf", ends as 0, which canPay refuses.
double parseAmount(const QString& typed) {
  const std::optional<std::int64_t> cents = dollarTextToCents(typed.toStdString());
  return cents ? centsToDollars(*cents) : 0.0;
}

std::int64_t purchaseCents(double amount) { return dollarsToCents(amount); }

// One point is one cent, so both share a single rounding and cannot drift apart.
std::int64_t pointsForDollars(double amount) { return purchaseCents(amount); }

// From one dollar up the label shows whole dollars, rounded: 12.34 gives "12" and 12.5 gives "13".
// Below that it shows two decimals, as in "0.50". Only the label is rounded this way.
QString payLabel(double amount, const l10n::AppLocalizations& texts) {
  return filledIn(texts.text(QStringLiteral("wallet_pay_amount")),
                  {QString::fromStdString(fixedText(amount, amount >= 1 ? 0 : 2))});
}

bool canPay(double amount) { return std::isfinite(amount) && amount > 0; }

QString newPaymentId() { return QUuid::createUuid().toString(QUuid::Id128); }

// toInt must read the whole text and fit an int, so "1.5", "ten" and an oversized number fail
// there; "0" and "-4" parse and are turned away by the lower limit.
std::optional<int> manualAmount(const QString& typed) {
  bool ok = false;
  const int v = typed.trimmed().toInt(&ok);
  if (!ok || v < 1) return std::nullopt;
  return v;
}

// A null description reads as empty too, so it also gives way to the category; with neither the
// title is empty.
QString transactionTitle(const Json& tx) {
  const QString description = text(tx, "description");
  return description.isEmpty() ? text(tx, "category") : description;
}

QString filledIn(QString pattern, std::initializer_list<QString> values) {
  qsizetype at = 0;
  for (const QString& value : values) {
    at = pattern.indexOf(QLatin1String("{}"), at);
    if (at < 0) break;
    pattern.replace(at, 2, value);
    // Steps past the inserted value, so a "{}" inside it is not taken for the next hole. Values
    // beyond the last hole are dropped, and holes without a value stay as they are.
    at += value.size();
  }
  return pattern;
}

QString transactionAmount(const Json& tx, const l10n::AppLocalizations& texts) {
  return txSign(text(tx, "tx_type")) +
         filledIn(texts.text(QStringLiteral("wallet_points_amount")), {QString::number(points(tx, "amount"))});
}

// value() throws on anything but an object, hence the check before it. A missing created_at
// becomes null and leaves the end of the line empty.
QString transactionBalance(const Json& tx, const l10n::AppLocalizations& texts) {
  return filledIn(texts.text(QStringLiteral("wallet_tx_balance")),
                  {QString::number(points(tx, "balance_before")), QString::number(points(tx, "balance_after")),
                   formatDateTime(tx.is_object() ? tx.value("created_at", Json()) : Json())});
}

QString serviceBadge(const Json& service, const l10n::AppLocalizations& texts) {
  const std::int64_t cost = points(service, "points_cost");
  return cost == 0 ? texts.text(QStringLiteral("wallet_free"))
                   : filledIn(texts.text(QStringLiteral("wallet_points_amount")), {QString::number(cost)});
}

// Only a boolean false switches a service off; a missing flag, null or the text "false" leaves it
// active.
bool serviceActive(const Json& service) {
  return !(service.is_object() && service.contains("is_active") && service["is_active"] == Json(false));
}

std::vector<std::pair<QString, std::vector<Json>>> serviceGroups(const Json& services) {
  std::vector<std::pair<QString, std::vector<Json>>> groups;
  if (!services.is_array()) return groups;
  for (const Json& s : services) {
    if (!s.is_object()) continue;
    QString category = text(s, "category");
    if (category.isEmpty()) category = QStringLiteral("OTHER");
    // A linear search over a vector keeps the groups in the order they first appear; a sorted map
    // would lose it.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == category; });
    if (it == groups.end()) {
      groups.emplace_back(category, std::vector<Json>{});
      // Growing the vector can invalidate the iterator, so it is taken anew from the end.
      it = groups.end() - 1;
    }
    it->second.push_back(s);
  }
  return groups;
}

bool superAdminAnswer(const Json& reply) { return reply.is_boolean() && reply.get<bool>(); }

// The checks run from the outside in: status, then success, then address. For the first two the
// backend's own error text wins over the catalogue's; a reply that claims success without an
// address gets the catalogue's text.
CheckoutOutcome checkoutOutcome(int status, const Json& body, const l10n::AppLocalizations& texts) {
  const QString error = text(body, "error");
  if (status != 200) return {{}, error.isEmpty() ? texts.text(QStringLiteral("wallet_checkout_failed")) : error};
  // Success must be a boolean true, so "yes" fails. The object check comes first because value()
  // throws on other kinds.
  if (!body.is_object() || body.value("success", Json(false)) != Json(true))
    return {{}, error.isEmpty() ? texts.text(QStringLiteral("wallet_checkout_creation_failed")) : error};
  const QString url = text(body, "checkout_url");
  if (url.isEmpty()) return {{}, texts.text(QStringLiteral("wallet_no_checkout_url"))};
  return {url, {}};
}

// Absent and empty differ: no status or a null one gives none, while an empty text gives an empty
// status.
std::optional<QString> paymentStatus(const Json& reply) {
  if (!reply.is_object() || !reply.contains("status") || reply["status"].is_null()) return std::nullopt;
  return text(reply, "status").toUpper();
}

}  // namespace kestrio::wallet
