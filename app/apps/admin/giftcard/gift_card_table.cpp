// The gift card page's rules apart from its widgets.
#include "app/apps/admin/giftcard/gift_card_table.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "app/services/printing/printer_base.h"
#include "app/services/reports/report_print_context.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"

namespace kestrio::giftcard {
namespace {

// Null gives nothing to match, while strings, numbers and booleans give their plain form. Arrays
// and objects, for which plainText returns "", are searched through their JSON dump, so a nested
// value can be found too.
QString giftCardTableSearchText(const Json& value) {
  if (value.is_null()) return QString();
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return plainText(value).isEmpty() ? QString::fromStdString(value.dump()) : plainText(value);
}

}  // namespace

QString fieldText(const Json& card, const char* key) { return plainText(jsonField(card, key)); }

// Reads a number stored as a JSON number or as text: 12.5 and "12.5" both give 12.5. Null, a
// boolean, an unreadable text or one such as "inf" gives 0, so callers sort and format without a
// check.
double fieldNumber(const Json& card, const char* key) {
  const Json& value = jsonField(card, key);
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    const double parsed = QString::fromStdString(value.get<std::string>()).toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
  }
  return 0;
}

QString plainText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Integers go before the general number case, as is_number() is true for them too and a double
  // would lose digits above 2^53.
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number()) {
    const double number = value.get<double>();
    // A whole double prints without fraction or exponent, so 12.0 gives "12". Others get 15
    // significant digits, which hides binary rounding: 0.1 + 0.2 gives "0.3".
    if (number == std::floor(number) && std::abs(number) < 1e15) return QString::number(number, 'f', 0);
    return QString::number(number, 'g', 15);
  }
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

QString balanceCell(const Json& card) { return QString::fromStdString(money(fieldNumber(card, "balance"))); }

QString expDate(const Json& value) {
  if (!value.is_string()) return QString();
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  if (text.isEmpty()) return QString();
  const QDate day = QDate::fromString(text, Qt::ISODate);
  // The ISO date parser also accepts a text that goes on after the day, so the length tells a bare
  // date from one with a time. A bare date skips the zone conversion, which could move it to a
  // neighbouring day.
  if (day.isValid() && text.size() == 10) return day.toString(QStringLiteral("yyyy-MM-dd"));
  QString iso = text;
  if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
  // Postgres writes a bare "+00" offset.
  if (iso.size() > 3 && (iso.at(iso.size() - 3) == QLatin1Char('+') || iso.at(iso.size() - 3) == QLatin1Char('-')))
    iso += QStringLiteral(":00");
  // By now "2025-12-31 05:00:00+00" reads "2025-12-31T05:00:00+00:00". Five hours behind UTC that
  // is local midnight, still the 31st; 03:00 would give the 30th.
  const QDateTime instant = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!instant.isValid()) return QString();
  return instant.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void GiftCardList::setQuery(const QString& query, bool firstPage) {
  query_ = query;
  if (firstPage) page_ = 0;
}

void GiftCardList::setPageSize(int size) {
  pageSize_ = std::max(1, size);
  page_ = 0;
}

void GiftCardList::sort(int column) {
  // The bound also keeps filtered() inside its array of five keys, which it indexes by this
  // column.
  if (column < 0 || column >= kGiftCardColumns) return;
  if (sortColumn_ == column) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  page_ = 0;
}

// The result points into cards, so that vector must outlive it and stay unchanged meanwhile. With
// a query, a card stays when any of its values contains it, shown in a column or not; a card that
// is not an object drops out.
std::vector<const Json*> GiftCardList::filtered(const std::vector<Json>& cards) const {
  std::vector<const Json*> rows;
  rows.reserve(cards.size());
  const QString needle = query_.trimmed().toLower();
  for (const Json& card : cards) {
    if (!needle.isEmpty()) {
      bool found = false;
      if (card.is_object()) {
        for (auto it = card.begin(); it != card.end() && !found; ++it)
          found = giftCardTableSearchText(*it).toLower().contains(needle);
      }
      if (!found) continue;
    }
    rows.push_back(&card);
  }
  if (!sortColumn_) return rows;
  static constexpr const char* keys[] = {"card_number", "balance", "phone", "code", "expires_at"};
  const char* key = keys[*sortColumn_];
  const bool ascending = ascending_;
  if (*sortColumn_ == kGiftCardBalanceColumn) {
    // Descending swaps the operands instead of reversing the rows, so cards of equal balance keep
    // their stored order both ways.
    std::stable_sort(rows.begin(), rows.end(), [&](const Json* a, const Json* b) {
      const double x = fieldNumber(*a, key), y = fieldNumber(*b, key);
      return ascending ? x < y : y < x;
    });
  } else {
    // Each row's text is built once, not at every comparison. The order is that of text: "100"
    // comes before "20".
    std::vector<std::pair<QString, const Json*>> keyed;
    keyed.reserve(rows.size());
    for (const Json* row : rows) keyed.emplace_back(fieldText(*row, key), row);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      return ascending ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
  }
  return rows;
}

int GiftCardList::pageCount(std::size_t rows) const {
  // Rounds up: 23 rows at 10 a page give (23 + 9) / 10 = 3. No rows give 0, which the clamp lifts
  // to 1. setPageSize keeps the divisor above 0.
  const std::size_t pages = (rows + static_cast<std::size_t>(pageSize_) - 1) / static_cast<std::size_t>(pageSize_);
  return static_cast<int>(std::clamp<std::size_t>(pages, 1, 9999));
}

int GiftCardList::page(std::size_t rows) {
  // setPage takes any index, so the bound is applied here, where the row count is known: index 7
  // over 3 pages becomes 2.
  page_ = std::clamp(page_, 0, pageCount(rows) - 1);
  return page_;
}

std::vector<const Json*> GiftCardList::pageRows(const std::vector<Json>& cards) {
  const std::vector<const Json*> rows = filtered(cards);
  // The index is clamped against the filtered rows, not all cards. Page 2 of 23 rows at 10 a page
  // runs from 20 up to 23, three rows.
  const std::size_t first = static_cast<std::size_t>(page(rows.size())) * static_cast<std::size_t>(pageSize_);
  const std::size_t last = std::min(first + static_cast<std::size_t>(pageSize_), rows.size());
  if (first >= last) return {};
  return {rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::variant<Json, RefusedExpiry> expiryToWrite(const QString& field) {
  const QString text = field.trimmed();
  if (text.isEmpty()) return Json(nullptr);
  QDateTime local;
  const QDate day = QDate::fromString(text, Qt::ISODate);
  if (day.isValid() && text.size() == 10) {
    local = QDateTime(day, QTime(0, 0), Qt::LocalTime);
  } else {
    local = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!local.isValid()) return RefusedExpiry{text};
  }
  // With its offset, so every station and the backend read the same instant.
  const QDateTime fixed = local.toOffsetFromUtc(local.offsetFromUtc());
  // A local QDateTime prints no offset in ISO form, but one with a fixed offset does: 2025-12-31
  // at five hours behind UTC gives "2025-12-31T00:00:00.000-05:00".
  return Json(fixed.toString(Qt::ISODateWithMs).toStdString());
}

QString txTitle(const Json& tx) {
  return fieldText(tx, "tx_type") + QStringLiteral(" $") + QString::fromStdString(fixedText(fieldNumber(tx, "amount"), 2));
}

QString txSubtitle(const Json& tx) {
  return QStringLiteral("Balance: $") + QString::fromStdString(fixedText(fieldNumber(tx, "balance_after"), 2)) +
         QStringLiteral(" • ") + expDate(jsonField(tx, "created_at"));
}

std::optional<double> adjustAmount(const QString& text) {
  bool ok = false;
  const double amount = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(amount) || amount <= 0) return std::nullopt;
  return amount;
}

double initialBalance(const QString& text) {
  bool ok = false;
  const double balance = text.trimmed().toDouble(&ok);
  // Unlike adjustAmount, this lets a negative number through: "-3" gives -3.
  return ok && std::isfinite(balance) ? balance : 0;
}

QString slipText(PrinterBase& printer, const Json& card, const ReportPrintContext& context) {
  const int width = printer.columns();
  // Puts the value at the right edge by padding the label to what the value leaves free: on 32
  // columns a 16-digit number leaves 16 for "Card #". An empty value gives no line at all, so
  // absent fields take no paper.
  auto valueLine = [&printer, width](const QString& label, const QString& value) -> QString {
    if (value.isEmpty()) return QString();
    // Columns, not characters: a name in CJK takes two a character and would run past the edge.
    return printer.padR(label, std::max<int>(0, width - PrinterBase::printWidth(value))) + value + QLatin1Char('\n');
  };
  QString out = printer.buildStoreHeader(context.storeData);
  out += QLatin1Char('\n');
  out += printer.fontHeader() + printer.boldOn() + printer.center(QStringLiteral("GIFT CARD"), width) + QLatin1Char('\n');
  out += printer.boldOff() + printer.fontNormal();
  out += QLatin1Char('\n');
  out += valueLine(QStringLiteral("Card #"), fieldText(card, "card_number"));
  out += valueLine(QStringLiteral("Name"), fieldText(card, "customer_name"));
  out += valueLine(QStringLiteral("Phone"), fieldText(card, "phone"));
  out += valueLine(QStringLiteral("Code"), fieldText(card, "code"));
  out += valueLine(QStringLiteral("Expires"), expDate(jsonField(card, "expires_at")));
  const Json& orgWide = jsonField(card, "org_wide");
  if (orgWide.is_boolean() && orgWide.get<bool>()) out += QStringLiteral("Org-wide: Yes\n");
  out += QLatin1Char('\n');
  // A missing balance counts as 0 and prints as "$0.00", so this line is there on every slip.
  out += printer.boldOn() + valueLine(QStringLiteral("Balance"), balanceCell(card)) + printer.boldOff();
  out += printer.buildReportFooter(context.operatorName, context.printTime, context.station);
  return out;
}

}  // namespace kestrio::giftcard
