#pragma once
// The customer page's rules apart from its widgets: the list's search, sort and pages,
// the balance, the loyalty settings editor and the inspector's form. All over display
// maps (CustomerService::formatForUI).
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::customer {

// A number as the page prints it: integers as digits, decimals shortest with at least
// one decimal (12.5, 12.0); texts as they are.
QString valueText(const Json& value);

// The integer of the point2dollar text as it reads now; 10 when it is not one.
std::int64_t balanceRate(const QString& point2dollarText);
// Points divided by the rate with two decimals; "—" at the rate 0, where it has no value.
QString balanceText(std::int64_t points, std::int64_t rate);
// The integer of a typed count; 0 when it is not one.
std::int64_t typedInteger(const QString& text);

constexpr int kCustomerColumns = 12;
// Columns 0 to 7 sort; the rest do not.
constexpr int kCustomerSortableColumns = 8;
constexpr int kCustomerBalanceColumn = 6;
// The display key of each column; the balance column has none.
extern const std::array<const char*, kCustomerColumns> kCustomerColumnKeys;
bool customerColumnNumeric(int column);

// Every customer in memory with the search, sort and page over them.
class CustomerList {
 public:
  // Replaces the rows in the order given; the query, page, size and sort stay.
  void setRows(std::vector<Json> rows);
  const std::vector<Json>& rows() const { return rows_; }

  // A new query returns to the first page.
  void setQuery(const QString& query);
  void setPage(int index) { page_ = index; }
  void setPageSize(int size);
  // Every click flips the direction, whichever column; the whole list is sorted and
  // the first page shown. The balance column sorts by points over `rate`.
  void sort(int column, std::int64_t rate);

  // Indexes into rows() of the rows the query finds, in list order.
  const std::vector<std::size_t>& filtered() const;
  int pageCount() const;
  // The page index, clamped into the pages there are (and kept).
  int page();
  int pageSize() const { return pageSize_; }
  std::optional<int> sortColumn() const { return sortColumn_; }
  bool ascending() const { return ascending_; }
  // The rows of the current page.
  std::vector<const Json*> pageRows();

 private:
  void reindex();

  std::vector<Json> rows_;
  std::vector<std::string> haystacks_;  // every value of a row, lower-cased
  QString query_;
  std::string needle_;
  mutable std::vector<std::size_t> filtered_;
  mutable bool filterValid_ = false;
  int page_ = 0;
  int pageSize_ = 10;
  std::optional<int> sortColumn_;
  bool ascending_ = true;
};

// The loyalty settings' number keys in the sheet's order of the editor state.
extern const std::array<const char*, 5> kLoyaltyTextKeys;   // dollar2point, point2dollar, click2point, ticket2point, frequency
extern const std::array<const char*, 4> kLoyaltySwitchKeys;  // auto_count_point, auto_count_visit, auto_count_spending, sms

// The editing state of the "customer" document while the page is open.
class LoyaltySettingsEditor {
 public:
  // Loads the fields from the document's data (not a map: empty).
  void hydrate(const Json& data);
  QString& text(const std::string& key) { return texts_[key]; }
  const QString& text(const std::string& key) const { return texts_.at(key); }
  bool switchOn(const std::string& key) const { return switches_.at(key); }
  void setSwitch(const std::string& key, bool on);
  const Json& coupon() const { return coupon_; }  // {id, code, name} or null
  void setCoupon(Json coupon);

  void recompute();
  bool dirty(const std::string& key) const;
  bool anyDirty() const { return anyDirty_; }
  // One key back to its loaded value.
  void revert(const std::string& key);
  // The ten keys to store as the whole data; the baseline moves to them.
  Json save();
  const Json& baseline() const { return baseline_; }

 private:
  Json baseline_ = Json::object();
  std::map<std::string, QString> texts_;
  std::map<std::string, bool> switches_;
  Json coupon_;
  std::map<std::string, bool> dirty_;
  bool anyDirty_ = false;
};

// The inspector's and the add dialog's 13 fields.
extern const std::array<const char*, 13> kCustomerFormKeys;
// The map update and add send: trimmed texts, counts as integers (0 when not one),
// spending as a decimal (0.0 when not one).
Json customerForm(const std::map<std::string, QString>& fields);
// Whether every counter field is empty or a number of its kind: a count that is not
// would be stored as 0 over the customer's points, tickets, visits or spending.
bool customerCountsReadable(const std::map<std::string, QString>& fields);
// A display map's value for a field, as text.
QString customerFieldText(const Json& row, const char* key);

}  // namespace kestrio::customer
