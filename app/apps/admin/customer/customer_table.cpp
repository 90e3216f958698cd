/*
 * Turns customer records held as JSON into the text, order and pages a table shows, and keeps the
 * edit state of the loyalty settings. The list keeps one lower-cased search string beside each
 * row; a search goes over those strings and yields row indexes, which paging then cuts into
 * slices. The index list is cached, and loading, searching and sorting discard it. The settings
 * editor compares its fields with a baseline copy, which loading and saving replace. Number
 * parsing is forgiving throughout: unreadable text becomes a fixed fallback instead of an error.
 */
#include "app/apps/admin/customer/customer_table.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrio::customer {
namespace {

const QString kCustomerNoBalance = QStringLiteral("—");

double customerTableNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  bool ok = false;
  const double parsed = valueText(value).trimmed().toDouble(&ok);
  return ok && std::isfinite(parsed) ? parsed : 0.0;
}

// What a dirty test compares a number key with: the stored value's text, "" when absent.
QString customerTableBaselineText(const Json& baseline, const char* key) {
  if (!baseline.is_object() || !baseline.contains(key) || baseline[key].is_null()) return {};
  return valueText(baseline[key]);
}

// The text a number key shows when the document lacks it: what its readers use.
QString customerTableShownDefault(const std::string& key) {
  if (key == "dollar2point") return QStringLiteral("0");
  if (key == "frequency") return QStringLiteral("1");
  return QStringLiteral("10");
}

// Coupons are compared by id alone, so a changed code or name under the same id is no edit, and a
// coupon without an id compares equal to no coupon.
QString customerTableCouponId(const Json& coupon) {
  if (!coupon.is_object() || !coupon.contains("id") || coupon["id"].is_null()) return {};
  return valueText(coupon["id"]);
}

}  // namespace

// The position is the column number that sort() and customerColumnNumeric() work with, so moving
// an entry means changing the range there and the column constants too. Entry 6 is empty because
// the balance is computed from "point".
const std::array<const char*, kCustomerColumns> kCustomerColumnKeys = {
    "phone", "email", "name", "point", "ticket", "checkin", "", "spending", "city", "state", "zip", "last_visit"};
// hydrate() and recompute() loop over this list and the switch list, but save() names its keys one
// by one. A new key has to be added there as well, or it would be edited and then left out of the
// stored map.
const std::array<const char*, 5> kLoyaltyTextKeys = {"dollar2point", "point2dollar", "click2point", "ticket2point",
                                                     "frequency"};
const std::array<const char*, 4> kLoyaltySwitchKeys = {"auto_count_point", "auto_count_visit", "auto_count_spending",
                                                       "sms"};
const std::array<const char*, 13> kCustomerFormKeys = {"phone", "name",   "point", "ticket", "checkin",
                                                       "spending", "street", "city", "state", "zip",
                                                       "pvt",   "email",  "last_visit"};

QString valueText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_float()) {
    // Seventeen significant digits always read back to the same double, so this is the fallback.
    // For 12.5 the loop rejects one and two digits, which read back as other numbers, and stops at
    // "12.5".
    QString text = QString::number(value.get<double>(), 'g', 17);
    // Shortest text that reads back the same.
    for (int digits = 1; digits <= 17; ++digits) {
      const QString candidate = QString::number(value.get<double>(), 'g', digits);
      if (candidate.toDouble() == value.get<double>()) {
        text = candidate;
        break;
      }
    }
    // Keeps a decimal distinguishable from an integer: 12.0 comes out of the loop as "12" and
    // becomes "12.0", while an integer 12 takes the dump below and stays "12".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
  }
  return QString::fromStdString(value.dump());
}

// The whole trimmed text has to be an integer. "12.5" is therefore not cut to 12 but gives 10, and
// "0" is passed on as 0 for balanceText() to handle.
std::int64_t balanceRate(const QString& point2dollarText) {
  bool ok = false;
  const qlonglong rate = point2dollarText.trimmed().toLongLong(&ok);
  return ok ? rate : 10;
}

QString balanceText(std::int64_t points, std::int64_t rate) {
  if (rate == 0) return kCustomerNoBalance;
  return QString::number(static_cast<double>(points) / static_cast<double>(rate), 'f', 2);
}

std::int64_t typedInteger(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

// Point, ticket, checkin, balance and spending; sort() compares these as numbers and the other
// sortable columns as text.
bool customerColumnNumeric(int column) { return column >= 3 && column <= 7; }

void CustomerList::setRows(std::vector<Json> rows) {
  rows_ = std::move(rows);
  reindex();
}

// Must run whenever rows_ gets new content, since filtered() searches only these strings. A row
// that is not an object gets an empty string and is found only by an empty query.
void CustomerList::reindex() {
  haystacks_.clear();
  haystacks_.reserve(rows_.size());
  for (const Json& row : rows_) {
    QString all;
    if (row.is_object())
      for (auto it = row.begin(); it != row.end(); ++it) {
        all += valueText(it.value());
        // The separator keeps a query from matching across two neighbouring values, such as the
        // end of a phone number plus the start of a name.
        all += QLatin1Char('\x1f');
      }
    haystacks_.push_back(all.toLower().toStdString());
  }
  filterValid_ = false;
}

void CustomerList::setQuery(const QString& query) {
  query_ = query;
  // Lower-cased and converted to UTF-8 exactly like the haystacks, so that a plain byte search
  // ignores case.
  needle_ = query.trimmed().toLower().toStdString();
  filterValid_ = false;
  page_ = 0;
}

void CustomerList::setPageSize(int size) {
  // At least 1, because pageCount() divides by it.
  pageSize_ = std::max(1, size);
  page_ = 0;
}

void CustomerList::sort(int column, std::int64_t rate) {
  if (column < 0 || column >= kCustomerSortableColumns) return;
  sortColumn_ = column;
  // The direction starts as ascending and flips before use, so the first sort of a new list is
  // descending.
  ascending_ = !ascending_;
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  const bool up = ascending_;
  if (customerColumnNumeric(column)) {
    std::vector<double> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // The balance has no stored key, so it is worked out here. At rate 0 all keys are 0.0 and
      // the comparison sees only ties; std::sort promises no particular order among those.
      if (column == kCustomerBalanceColumn) {
        const double points = customerTableNumber(rows_[i].value("point", Json(0)));
        keys[i] = rate == 0 ? 0.0 : points / static_cast<double>(rate);
      } else {
        keys[i] = customerTableNumber(rows_[i].value(kCustomerColumnKeys[column], Json()));
      }
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return up ? keys[a] < keys[b] : keys[b] < keys[a]; });
  } else {
    std::vector<QString> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) keys[i] = valueText(rows_[i].value(kCustomerColumnKeys[column], Json()));
    // Code units: upper case before lower case.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = QString::compare(keys[a], keys[b], Qt::CaseSensitive);
      return up ? c < 0 : c > 0;
    });
  }
  std::vector<Json> rows;
  std::vector<std::string> haystacks;
  rows.reserve(rows_.size());
  haystacks.reserve(rows_.size());
  // Rows and haystacks move in the same order, because the index filtered() finds in one is used
  // to read the other.
  for (std::size_t i : order) {
    rows.push_back(std::move(rows_[i]));
    haystacks.push_back(std::move(haystacks_[i]));
  }
  rows_ = std::move(rows);
  haystacks_ = std::move(haystacks);
  filterValid_ = false;
  page_ = 0;
}

// Rebuilt only on the first call after a change. The returned reference is to the cache itself, so
// its content changes with the next rebuild.
const std::vector<std::size_t>& CustomerList::filtered() const {
  if (filterValid_) return filtered_;
  filtered_.clear();
  for (std::size_t i = 0; i < haystacks_.size(); ++i)
    if (needle_.empty() || haystacks_[i].find(needle_) != std::string::npos) filtered_.push_back(i);
  filterValid_ = true;
  return filtered_;
}

int CustomerList::pageCount() const {
  const std::size_t count = filtered().size();
  // Rounds up: 23 rows at size 10 give (23 + 9) / 10 = 3. No rows would give 0, which the clamp
  // raises to 1 so that page() has a valid upper bound of 0.
  const std::size_t pages = (count + static_cast<std::size_t>(pageSize_) - 1) / static_cast<std::size_t>(pageSize_);
  return static_cast<int>(std::clamp<std::size_t>(pages, 1, 9999));
}

int CustomerList::page() {
  page_ = std::clamp(page_, 0, pageCount() - 1);
  return page_;
}

// The pointers lead into rows_, so they must not be used after setRows() or sort(). On page index
// 2 of 23 rows at size 10, the loop starts at 20 and ends after three rows.
std::vector<const Json*> CustomerList::pageRows() {
  const std::vector<std::size_t>& found = filtered();
  const std::size_t from = static_cast<std::size_t>(page()) * static_cast<std::size_t>(pageSize_);
  std::vector<const Json*> out;
  for (std::size_t i = from; i < found.size() && out.size() < static_cast<std::size_t>(pageSize_); ++i)
    out.push_back(&rows_[found[i]]);
  return out;
}

// The defaults go into the fields but not into the baseline, so an absent rate is marked dirty
// right after loading: "10" is shown against a stored "".
void LoyaltySettingsEditor::hydrate(const Json& data) {
  baseline_ = data.is_object() ? data : Json::object();
  for (const char* key : kLoyaltyTextKeys) {
    const Json& v = baseline_.contains(key) ? baseline_[key] : Json();
    // An absent rate shows what its readers use, so a save keeps the store's rules.
    texts_[key] = v.is_null() ? customerTableShownDefault(key) : valueText(v);
  }
  for (const char* key : kLoyaltySwitchKeys) {
    const Json& v = baseline_.contains(key) ? baseline_[key] : Json();
    // Only a real boolean true switches it on; a text "true" reads as off.
    switches_[key] = v.is_boolean() && v.get<bool>();
  }
  const Json& coupon = baseline_.contains("redemption_coupon") ? baseline_["redemption_coupon"] : Json();
  coupon_ = coupon.is_object() ? coupon : Json();
  recompute();
}

void LoyaltySettingsEditor::setSwitch(const std::string& key, bool on) {
  switches_[key] = on;
  recompute();
}

void LoyaltySettingsEditor::setCoupon(Json coupon) {
  coupon_ = coupon.is_object() ? std::move(coupon) : Json();
  recompute();
}

// Rebuilds every mark from scratch. The setters call it themselves, but a write through the
// reference from text() does not, so the caller has to call this afterwards.
void LoyaltySettingsEditor::recompute() {
  anyDirty_ = false;
  for (const char* key : kLoyaltyTextKeys) {
    dirty_[key] = texts_[key].trimmed() != customerTableBaselineText(baseline_, key);
    anyDirty_ = anyDirty_ || dirty_[key];
  }
  for (const char* key : kLoyaltySwitchKeys) {
    const Json base = baseline_.contains(key) ? baseline_[key] : Json(false);
    // A stored value that is no boolean differs from both.
    dirty_[key] = !base.is_boolean() || base.get<bool>() != switches_[key];
    anyDirty_ = anyDirty_ || dirty_[key];
  }
  const Json base = baseline_.contains("redemption_coupon") ? baseline_["redemption_coupon"] : Json();
  dirty_["redemption_coupon"] = customerTableCouponId(coupon_) != customerTableCouponId(base);
  anyDirty_ = anyDirty_ || dirty_["redemption_coupon"];
}

// Looks the key up without inserting it; an unknown key counts as unchanged.
bool LoyaltySettingsEditor::dirty(const std::string& key) const {
  const auto it = dirty_.find(key);
  return it != dirty_.end() && it->second;
}

void LoyaltySettingsEditor::revert(const std::string& key) {
  const Json v = baseline_.contains(key) ? baseline_[key] : Json();
  if (texts_.count(key)) texts_[key] = customerTableBaselineText(baseline_, key.c_str());
  else if (switches_.count(key)) switches_[key] = v.is_boolean() && v.get<bool>();
  else if (key == "redemption_coupon") coupon_ = v.is_object() ? v : Json();
  else return;
  recompute();
}

// The result is built from an empty map, so other keys of the loaded document are dropped. Rates
// are written as text even where a number was loaded: 3 becomes "3".
Json LoyaltySettingsEditor::save() {
  Json data = Json::object();
  data["dollar2point"] = texts_["dollar2point"].trimmed().toStdString();
  data["auto_count_point"] = switches_["auto_count_point"];
  data["auto_count_visit"] = switches_["auto_count_visit"];
  data["auto_count_spending"] = switches_["auto_count_spending"];
  data["point2dollar"] = texts_["point2dollar"].trimmed().toStdString();
  data["click2point"] = texts_["click2point"].trimmed().toStdString();
  data["ticket2point"] = texts_["ticket2point"].trimmed().toStdString();
  data["frequency"] = texts_["frequency"].trimmed().toStdString();
  data["sms"] = switches_["sms"];
  data["redemption_coupon"] = coupon_.is_object() ? coupon_ : Json(nullptr);
  // The baseline moves before the caller receives the map, so the dirty marks are already cleared
  // by then.
  baseline_ = data;
  recompute();
  return data;
}

// Takes any subset of the fields; a missing one is treated as empty text, so it yields "" or 0.
// Unreadable counts turn into 0 silently, which is what customerCountsReadable() can detect
// beforehand.
Json customerForm(const std::map<std::string, QString>& fields) {
  const auto text = [&](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? QString() : it->second.trimmed();
  };
  Json form = Json::object();
  form["phone"] = text("phone").toStdString();
  form["name"] = text("name").toStdString();
  for (const char* key : {"point", "ticket", "checkin"}) form[key] = typedInteger(text(key));
  bool ok = false;
  const double spending = text("spending").toDouble(&ok);
  form["spending"] = ok && std::isfinite(spending) ? spending : 0.0;
  for (const char* key : {"street", "city", "state", "zip", "pvt", "email", "last_visit"})
    form[key] = text(key).toStdString();
  return form;
}

bool customerCountsReadable(const std::map<std::string, QString>& fields) {
  const auto text = [&](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? QString() : it->second.trimmed();
  };
  bool ok = true;
  for (const char* key : {"point", "ticket", "checkin"}) {
    const QString t = text(key);
    // Empty is accepted and skipped, whereas "12.5", "x" or a number too large for 64 bits makes
    // the whole check fail.
    if (t.isEmpty()) continue;
    t.toLongLong(&ok);
    if (!ok) return false;
  }
  const QString spending = text("spending");
  if (spending.isEmpty()) return true;
  const double value = spending.toDouble(&ok);
  return ok && std::isfinite(value);
}

// A missing key, a null and an empty text all come back as empty text, so the caller can't tell
// them apart.
QString customerFieldText(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key)) return {};
  return valueText(row[key]);
}

}  // namespace kestrio::customer
