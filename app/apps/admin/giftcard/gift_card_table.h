#pragma once
// The gift card page's rules apart from its widgets: the list's search, sort and pages,
// the texts of a card and of its history, the expiry the inspector writes, and the
// printed slip.
#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {
class PrinterBase;
struct ReportPrintContext;
}  // namespace kestrio

namespace kestrio::giftcard {

QString fieldText(const Json& card, const char* key);
double fieldNumber(const Json& card, const char* key);
// A number in its plain form (12.5, 12); texts as they are; "" for none.
QString plainText(const Json& value);
// "$12.50".
QString balanceCell(const Json& card);
// The local date of a stored instant; a date written without a time as it is; "" for
// none or an unreadable text.
QString expDate(const Json& value);

constexpr int kGiftCardColumns = 5;
constexpr int kGiftCardBalanceColumn = 1;
constexpr int kGiftCardCodeColumn = 3;

class GiftCardList {
 public:
  // A new query returns to the first page unless told to keep it.
  void setQuery(const QString& query, bool firstPage = true);
  void setPage(int index) { page_ = index; }
  void setPageSize(int size);
  int pageSize() const { return pageSize_; }
  // The same column flips, another starts ascending; both return to the first page.
  void sort(int column);
  std::optional<int> sortColumn() const { return sortColumn_; }
  bool ascending() const { return ascending_; }

  std::vector<const Json*> filtered(const std::vector<Json>& cards) const;
  // At least 1, at most 9999.
  int pageCount(std::size_t rows) const;
  // Clamped into the pages there are, and kept.
  int page(std::size_t rows);
  std::vector<const Json*> pageRows(const std::vector<Json>& cards);

 private:
  QString query_;
  int page_ = 0;
  int pageSize_ = 10;
  std::optional<int> sortColumn_;
  bool ascending_ = true;
};

// What the inspector's expiry field writes: null for an empty field, the day's local
// midnight with the station's offset, or the text refused.
struct RefusedExpiry {
  QString text;
};
std::variant<Json, RefusedExpiry> expiryToWrite(const QString& field);

// The history entry's title and subtitle.
QString txTitle(const Json& tx);
QString txSubtitle(const Json& tx);

// The amount typed in the adjust dialog; none unless it is a number above 0.
std::optional<double> adjustAmount(const QString& text);
// The initial balance typed in the add dialog; 0 when it is not a number.
double initialBalance(const QString& text);

// The slip of the card's stored values on the printer's paper.
QString slipText(PrinterBase& printer, const Json& card, const ReportPrintContext& context);

}  // namespace kestrio::giftcard
