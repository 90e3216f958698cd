#pragma once
// The coupon page's rules apart from its widgets: the texts of a coupon row, the list's
// search, sort and pages, and the editor's expiry, value and item rules.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio::coupon {

// A number field of a row (number or numeric text); 0 when absent or unreadable.
double rowNumber(const Json& row, const char* key);
// A text field of a row; "" when absent or not a text.
QString rowText(const Json& row, const char* key);

QString typeLabel(const Json& row, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
QString scopeLabel(const Json& row, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// "$5.00", "13%", "-" for free, whole counts for check-in and points.
QString valueText(const Json& row);
// The chosen item's name; "-" when none.
QString itemText(const Json& row);
// The table's "3/10" or "3"; the detail's "3 / 10" or "3 (unlimited)".
QString usedText(const Json& row);
QString usedDetail(const Json& row);
// The local date ("2025-12-31") or date and time ("2025-12-31 08:05") of an ISO text;
// "-" for none, an unreadable text as it is.
QString dateText(const Json& value);
QString dateTimeText(const Json& value);

constexpr int kCouponColumns = 10;
constexpr int kCouponPageSize = 10;
constexpr int kCouponItemColumn = 5;
constexpr int kCouponActionsColumn = 9;
// The columns' headings as catalogue entries.
extern const std::array<const char*, kCouponColumns> kCouponHeadings;
bool couponColumnSortable(int column);

// Search, sort and page over the service's list, which stays the service's.
class CouponTable {
 public:
  // A new query returns to the first page.
  void setQuery(const QString& query);
  const QString& query() const { return query_; }
  // The same column flips, another starts ascending; either returns to the first page.
  void sort(int column);
  std::optional<int> sortColumn() const { return sortColumn_; }
  bool ascending() const { return ascending_; }
  void setPage(int index) { page_ = index; }

  // The rows the query finds, sorted.
  std::vector<const Json*> filtered(const std::vector<Json>& coupons) const;
  static int pageCount(std::size_t rows);
  // The page index, kept inside the pages there are (a reload can leave fewer).
  int page(std::size_t rows);
  std::vector<const Json*> pageRows(const std::vector<Json>& coupons);

 private:
  QString query_;
  std::optional<int> sortColumn_;
  bool ascending_ = true;
  int page_ = 0;
};

// --- The editor's rules ---

// The day as its local midnight with the station's offset ("2025-12-31T00:00:00.000+08:00"),
// so every station and backend reads the same instant.
QDateTime expiryInstant(const QDate& day);
// The local day of a stored instant; none for none or an unreadable text.
std::optional<QDate> storedDay(const Json& value);
// The day the calendar opens on: the stored one kept inside today .. 1 January 2030.
QDate calendarDay(const std::optional<QDate>& stored, const QDate& today);
QDate calendarLast();

// The typed value; none when it is not a number (digits only for whole-count types).
std::optional<double> typedValue(const QString& type, const QString& text);
// A typed maximum; none (unlimited) when it is not a whole number.
std::optional<int> typedMaximum(const QString& text);

// The chosen item of a menu node: the seven keys the order screen reads.
Json itemData(const std::string& itemId, const Json& node);
// A node's price: a number, or a numeric text; 0 otherwise.
double nodePrice(const Json& node);
// The stored item only when it names one; none otherwise.
Json keptItem(const Json& data);

}  // namespace kestrio::coupon
