// The coupon page's rules apart from its widgets.
#include "app/apps/admin/coupon/coupon_table.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "app/utils/json_text.h"
#include "app/utils/money.h"

namespace kestrio::coupon {
namespace {

// Turns a coupon's JSON row into table texts, picks and orders the rows of a page, and converts
// what the editor types or stores. The text, sort and price rules read numbers through
// couponTableNumber, and the date rules read instants through couponTableInstant, so a numeric
// text or a second date form is handled in one place and unreadable input becomes 0 or none
// instead of an error. For the list, pageRows calls filtered, then page with the filtered count,
// then cuts the slice. CouponTable keeps just query, sort and page index; its rows are pointers
// into the caller's vector.
double couponTableNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
  }
  return 0;
}

// Tries three readings in turn: the text as it is, with a T at index 10, then with ":00" added to
// an offset that has hours alone. "2025-12-30 20:00:00+00" ends as "2025-12-30T20:00:00+00:00".
// None when all three fail, which callers use to tell an unreadable text from a date.
std::optional<QDateTime> couponTableInstant(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The backend writes "2025-12-31 00:00:00+00" as well as the T form.
  if (!parsed.isValid())
    parsed = QDateTime::fromString(QString(text).replace(10, 1, QLatin1Char('T')), Qt::ISODateWithMs);
  // The third character from the end is a sign when the offset is two digits, as in "+00";
  // "+08:00" ends in ":00" and does not match.
  if (!parsed.isValid() && text.size() > 3 &&
      (text.right(3).startsWith(QLatin1Char('+')) || text.right(3).startsWith(QLatin1Char('-'))))
    parsed = QDateTime::fromString(QString(text).replace(10, 1, QLatin1Char('T')) + QStringLiteral(":00"),
                                   Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

// Rounds to no decimals; a half such as 12.5 has to come out as "13", which the tests fix for
// percent values.
QString couponTableWhole(double value) { return QString::fromStdString(fixedText(value, 0)); }

}  // namespace

double rowNumber(const Json& row, const char* key) { return couponTableNumber(jsonField(row, key)); }

QString rowText(const Json& row, const char* key) {
  const Json& value = jsonField(row, key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Only listed types are turned into a catalogue key, so a new type needs an entry in this list as
// well as its coupon_type_ text.
QString typeLabel(const Json& row, const l10n::AppLocalizations& texts) {
  const QString type = rowText(row, "type");
  // A type this station does not know shows as stored.
  for (const char* known : {"dollar", "percent", "free", "checkin", "points"})
    if (type == QLatin1String(known)) return texts.text(QStringLiteral("coupon_type_") + type);
  return type;
}

// Unlike a type, a scope that is null, absent or unknown is not shown as stored but reads as the
// "any" text.
QString scopeLabel(const Json& row, const l10n::AppLocalizations& texts) {
  const QString scope = rowText(row, "scope");
  if (scope == QLatin1String("order") || scope == QLatin1String("item"))
    return texts.text(QStringLiteral("coupon_scope_") + scope);
  return texts.text(QStringLiteral("coupon_scope_any"));
}

// The type decides the format, the same number reading differently: 5 is "$5.00" for dollar, "5%"
// for percent, "5" for points and "5.0" for an unknown type. A missing value counts as 0, so a
// dollar row without one shows "$0.00" and a points row "-".
QString valueText(const Json& row) {
  const double value = rowNumber(row, "value");
  const QString type = rowText(row, "type");
  if (type == QLatin1String("dollar")) return QString::fromStdString(money(value));
  if (type == QLatin1String("percent")) return couponTableWhole(value) + QLatin1Char('%');
  if (type == QLatin1String("free")) return QStringLiteral("-");
  if (type == QLatin1String("checkin") || type == QLatin1String("points"))
    return value > 0 ? couponTableWhole(value) : QStringLiteral("-");
  // An unknown type: the plain number, always with a decimal.
  if (value == std::floor(value) && std::abs(value) < 1e15) return QString::number(value, 'f', 1);
  // Fractions land here; seventeen significant digits are enough to tell any two doubles apart,
  // and 2.5 still prints as "2.5".
  return QString::number(value, 'g', 17);
}

QString itemText(const Json& row) {
  const Json& data = jsonField(row, "data");
  const Json& name = jsonField(data, "item_name");
  // Covers a row without data, data that is null and data without a name alike. A name that is
  // neither null nor a text is shown as its JSON, so 7 reads "7".
  if (name.is_null()) return QStringLiteral("-");
  return name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString::fromStdString(name.dump());
}

QString usedText(const Json& row) {
  const QString count = couponTableWhole(rowNumber(row, "redeemed_count"));
  const Json& max = jsonField(row, "max_redemptions");
  // Null or absent means no limit. A maximum of 0 is a limit and shows as "3/0".
  if (max.is_null()) return count;
  return count + QLatin1Char('/') + couponTableWhole(couponTableNumber(max));
}

QString usedDetail(const Json& row) {
  const QString count = couponTableWhole(rowNumber(row, "redeemed_count"));
  const Json& max = jsonField(row, "max_redemptions");
  if (max.is_null()) return count + QStringLiteral(" (unlimited)");
  return count + QStringLiteral(" / ") + couponTableWhole(couponTableNumber(max));
}

// Converts to local time before the day is cut off: 20:00 UTC on 30 December is already 31
// December at +08:00. Cutting the stored text instead would show the wrong day.
QString dateText(const Json& value) {
  if (!value.is_string() || value.get<std::string>().empty()) return QStringLiteral("-");
  const auto instant = couponTableInstant(value);
  if (!instant) return QString::fromStdString(value.get<std::string>());
  return instant->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const Json& value) {
  if (!value.is_string() || value.get<std::string>().empty()) return QStringLiteral("-");
  const auto instant = couponTableInstant(value);
  if (!instant) return QString::fromStdString(value.get<std::string>());
  return instant->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The position is the column number used by sort(), filtered(), kCouponItemColumn (5) and
// kCouponActionsColumn (9). Moving a heading means changing those along with it.
const std::array<const char*, kCouponColumns> kCouponHeadings = {
    "label_code",  "name",        "coupon_type",    "coupon_scope",  "coupon_value",
    "coupon_item", "coupon_used", "coupon_expires", "coupon_active", "coupon_actions"};

bool couponColumnSortable(int column) {
  return column >= 0 && column < kCouponColumns && column != kCouponItemColumn && column != kCouponActionsColumn;
}

// Keeps the text as typed, so query() gives it back unchanged; trimming and lower case are applied
// in filtered().
void CouponTable::setQuery(const QString& query) {
  query_ = query;
  page_ = 0;
}

void CouponTable::sort(int column) {
  // A column that cannot be sorted leaves the sort, its direction and the page as they were.
  if (!couponColumnSortable(column)) return;
  if (sortColumn_ == column) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  page_ = 0;
}

// The result points into coupons and is valid only while that vector lives and is not changed.
// Without a sort column the rows keep the caller's order.
std::vector<const Json*> CouponTable::filtered(const std::vector<Json>& coupons) const {
  std::vector<const Json*> rows;
  const QString needle = query_.trimmed().toLower();
  for (const Json& coupon : coupons) {
    if (!needle.isEmpty() && !rowText(coupon, "code").toLower().contains(needle) &&
        !rowText(coupon, "name").toLower().contains(needle))
      continue;
    rows.push_back(&coupon);
  }
  if (!sortColumn_) return rows;
  const int column = *sortColumn_;
  const bool ascending = ascending_;
  // Columns 0 to 3 index keys; the one other text column is 7, the expiry. Dates compare as stored
  // texts, and a row without one gives "", which comes first when ascending. The comparison is by
  // bytes, so capitals sort before small letters.
  auto textKey = [column](const Json& row) -> std::string {
    static constexpr const char* keys[] = {"code", "name", "type", "scope"};
    if (column <= 3) return rowText(row, keys[column]).toStdString();
    return rowText(row, "expires_at").toStdString();
  };
  // Column 4 is the value and 6 the redeemed count; what remains is 8, where inactive (0) sorts
  // before active (1).
  auto numberKey = [column](const Json& row) -> double {
    if (column == 4) return rowNumber(row, "value");
    if (column == 6) return rowNumber(row, "redeemed_count");
    const Json& active = jsonField(row, "active");
    return active.is_boolean() && active.get<bool>() ? 1 : 0;
  };
  // Has to agree with the columns the two key functions handle, because it picks which of them is
  // called.
  const bool byText = column <= 3 || column == 7;
  // Descending swaps the two operands rather than negating the result. Equal rows then still
  // compare as equal, as the sort requires, and keep the caller's order in both directions.
  std::stable_sort(rows.begin(), rows.end(), [&](const Json* a, const Json* b) {
    const Json& x = ascending ? *a : *b;
    const Json& y = ascending ? *b : *a;
    return byText ? textKey(x) < textKey(y) : numberKey(x) < numberKey(y);
  });
  return rows;
}

// Rounds up: 11 rows give (11 + 9) / 10 = 2 pages, 10 give 1, and none give 0.
int CouponTable::pageCount(std::size_t rows) {
  return static_cast<int>((rows + kCouponPageSize - 1) / kCouponPageSize);
}

int CouponTable::page(std::size_t rows) {
  // With no rows pageCount - 1 is -1, so the inner max keeps the upper bound from falling below 0,
  // which clamp requires. The clamped index is stored, so a list that shrinks and grows again
  // stays on the lower page.
  page_ = std::clamp(page_, 0, std::max(0, pageCount(rows) - 1));
  return page_;
}

std::vector<const Json*> CouponTable::pageRows(const std::vector<Json>& coupons) {
  const std::vector<const Json*> rows = filtered(coupons);
  // The page is clamped against the filtered count, not the whole list. With 11 rows on page 1,
  // first is 10 and last is min(20, 11) = 11, which leaves one row.
  const std::size_t first = static_cast<std::size_t>(page(rows.size())) * kCouponPageSize;
  const std::size_t last = std::min(first + kCouponPageSize, rows.size());
  if (first >= last) return {};
  return {rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last)};
}

QDateTime expiryInstant(const QDate& day) {
  const QDateTime local(day, QTime(0, 0), Qt::LocalTime);
  // Takes the offset in force on that day rather than today's, so a zone with summer time gets the
  // right one. A plain local time would be written as ISO text without any offset.
  return local.toOffsetFromUtc(local.offsetFromUtc());
}

// The way back from expiryInstant: 2025-12-30T16:00Z read at +08:00 is 31 December again.
std::optional<QDate> storedDay(const Json& value) {
  const auto instant = couponTableInstant(value);
  if (!instant) return std::nullopt;
  return instant->toLocalTime().date();
}

QDate calendarLast() { return QDate(2030, 1, 1); }

QDate calendarDay(const std::optional<QDate>& stored, const QDate& today) {
  if (!stored) return today;
  // The upper bound is never earlier than today, since clamp needs ordered bounds even once today
  // is past calendarLast().
  return std::clamp(*stored, today, std::max(today, calendarLast()));
}

std::optional<double> typedValue(const QString& type, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  if (type == QLatin1String("checkin") || type == QLatin1String("points")) {
    for (QChar c : trimmed)
      if (!c.isDigit()) return std::nullopt;
  }
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Empty text, "abc", "1.5" and a number too large for an int all give none; "0" gives 0.
std::optional<int> typedMaximum(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// A level that is missing on the way down reads as absent at the next one, so a node without
// prices ends at 0.
double nodePrice(const Json& node) {
  return couponTableNumber(jsonField(jsonField(jsonField(node, "prices"), "unit_price"), "price"));
}

// The id comes from the caller, not from the node. Absent texts are stored as "", so all seven
// keys are present whatever the node holds.
Json itemData(const std::string& itemId, const Json& node) {
  auto text = [&node](const char* key) -> std::string {
    const Json& value = jsonField(node, key);
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  // Starts as an array, not null, so a node without pictures still stores [].
  Json gallery = Json::array();
  const Json& pictures = jsonField(node, "gallery");
  if (pictures.is_array()) {
    for (const Json& picture : pictures) {
      const std::string entry = picture.is_string() ? picture.get<std::string>()
                                : picture.is_null() ? ""
                                                    : picture.dump();
      // Null and empty entries are dropped: ["a", "", null, "b"] becomes ["a", "b"].
      if (!entry.empty()) gallery.push_back(entry);
    }
  }
  return Json{{"item_id", itemId},
              {"item_name", text("name")},
              {"item_lan2", text("lan2")},
              {"item_description", text("description")},
              {"item_price", nodePrice(node)},
              {"icon", text("icon")},
              {"gallery", std::move(gallery)}};
}

// Checks that item_id is there, not what it holds. Data with just an item_name gives null, while
// what itemData built passes through unchanged.
Json keptItem(const Json& data) {
  if (data.is_object() && data.contains("item_id")) return data;
  return nullptr;
}

}  // namespace kestrio::coupon
