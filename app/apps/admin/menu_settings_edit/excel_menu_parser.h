#pragma once
// The menu workbook: the menu and modifier trees of the "menu" document written to an
// .xlsx file (sheets "menu" and "modifier", text cells) and read back into new trees
// with fresh ids. Users edit the file in a spreadsheet program between the two, so the
// columns are an outside format.
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class ExcelMenuParser {
 public:
  // One sheet as read: its rows in order, each a column index to text map.
  using Row = std::map<int, QString>;
  using Sheet = std::vector<Row>;
  using Workbook = std::vector<std::pair<QString, Sheet>>;  // in the workbook's order

  // The .xlsx bytes of both trees; throws on a value of the wrong kind (a name that is
  // no text) or when the writer fails.
  static QByteArray exportWorkbook(const Json& menu, const Json& modifier);
  // {"menu": tree, "modifier": tree}; throws when the bytes are no workbook, or when a
  // part unpacks past kMaxEntryBytes, all of them (with the cells' text) past
  // kMaxTotalBytes, or a cell is longer than kMaxCellChars. Touches no
  // shared state, so it may run off the UI thread.
  static Json parse(const QByteArray& bytes);
  static constexpr qint64 kMaxEntryBytes = qint64{64} << 20;
  static constexpr qint64 kMaxTotalBytes = qint64{256} << 20;
  // No cell is longer than a name can be; a longer one is refused, naming the cell.
  static constexpr int kMaxCellChars = 1000;

  // The sheets of a workbook's bytes by name, every cell as its text (the header row too).
  static Workbook _readWorkbook(const QByteArray& bytes);
  // The same within other caps (the tests' smaller ones).
  static Workbook _readWorkbook(const QByteArray& bytes, qint64 maxEntryBytes, qint64 maxTotalBytes);
  static QString _cellStr(const Row& row, int index);
  // An amount cell as stored: two decimals, 0.00 for text that is no number or lies
  // beyond kMaxAmount either side of 0.
  static constexpr double kMaxAmount = 9999999.99;
  static QString _amountText(const QString& text);
  static Json _emptyMenuData();
  // The modifier tree, and each group id of its column A mapped to the new group's id.
  static Json _parseModifierSheet(const Workbook& workbook, std::map<QString, QString>* groupIds = nullptr);
  static Json _parseMenuSheet(const Workbook& workbook, const std::map<QString, QString>& groupIds = {});
  static std::string _newId(const char* prefix);
};

}  // namespace kestrio
