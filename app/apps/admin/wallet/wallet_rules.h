#pragma once
// The wallet page's rules apart from its widgets: the look of wallet types, transaction
// types and categories, the pager, times as written, the purchase amount and its
// points, and what the backend's answers mean to the page.
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio::wallet {

inline constexpr int kTransactionsPerPage = 20;
inline constexpr int kMaxPages = 9999;

// A look: a colour as "#rrggbb" and a glyph.
struct WalletLook {
  QString color;
  QString icon;
};

// The four wallet types the manual credit offers, in order: (code, label).
std::vector<std::pair<QString, QString>> walletTypeChoices(
    const l10n::AppLocalizations& texts = l10n::AppLocalizations());
WalletLook walletTypeLook(const QString& code);
WalletLook txTypeLook(const QString& txType);
// "+" for "CREDIT", "-" for every other type.
QString txSign(const QString& txType);
QString categoryIcon(const QString& category);

// Pages for a total: rounded up, held to 1..9999.
int pageCount(std::int64_t total);

// "<year>-MM-dd HH:mm" of an ISO-8601 time as it is written (a time with an offset
// is read as UTC); empty when absent or unreadable.
QString formatDateTime(const Json& value);

// A whole number of points from a record value; the default when missing or not a number.
std::int64_t points(const Json& record, const char* key, std::int64_t fallback = 0);
// A text field; empty when missing or null.
QString text(const Json& record, const char* key);

// The purchase: a typed amount read once to whole cents and back to dollars (not a plain
// decimal number: 0), its points (× 100, halves away from zero), the pay button's text
// and whether it may pay. The amount is then cent-exact, so the points and the amount
// sent beside them agree with the backend's own rounding.
double parseAmount(const QString& typed);
// Whole cents of a purchase amount: the points, and the amount sent is these / 100.
std::int64_t purchaseCents(double amount);
std::int64_t pointsForDollars(double amount);
QString payLabel(double amount, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
bool canPay(double amount);
// A fresh payment id: a v4 UUID without dashes.
QString newPaymentId();

// The manual credit's amount: a whole number of at least 1 after trimming.
std::optional<int> manualAmount(const QString& typed);

// A transaction card's parts.
QString transactionTitle(const Json& tx);
QString transactionAmount(const Json& tx, const l10n::AppLocalizations& texts);  // "+50 pts", "-50 pts"
QString transactionBalance(const Json& tx,
                           const l10n::AppLocalizations& texts);  // "Balance: 100 → 150 • 2026-03-07 18:04"

// A service's badge: "FREE" for 0 or none, else "<points_cost> pts".
QString serviceBadge(const Json& service, const l10n::AppLocalizations& texts);
// The catalogue's pattern with its "{}" holes filled in order.
QString filledIn(QString pattern, std::initializer_list<QString> values);
bool serviceActive(const Json& service);
// Services by category ("OTHER" when missing), groups in the order of their first
// service, services in list order.
std::vector<std::pair<QString, std::vector<Json>>> serviceGroups(const Json& services);

// The answer of `is_super_admin`: only a boolean true counts.
bool superAdminAnswer(const Json& reply);

// What a "wallet-checkout" answer leads to: the checkout address, or the snack.
struct CheckoutOutcome {
  QString url;
  QString snack;
};
CheckoutOutcome checkoutOutcome(int status, const Json& body,
                                const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// The payment status of a `get_wallet_payment_status` answer, upper case; none when absent.
std::optional<QString> paymentStatus(const Json& reply);

}  // namespace kestrio::wallet
