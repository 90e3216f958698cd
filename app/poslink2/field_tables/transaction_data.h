#pragma once
// The Transaction group's field tables: the credit request and response tables,
// the dispatch from a command's text form to its tables, the request form builder
// and the fill of a response table from a reply.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/poslink2/field_tables/field_table.h"
#include "app/poslink2/field_tables/reply_value.h"
#include "poslink/transaction_messages.h"

namespace kestrio::poslink {

struct TableSpec;

// New entries from a generated table description.
Table buildTable(const TableSpec& spec);

// The command enumerations of the eight groups ("TransactionCommand", ...), and any
// enumeration a table's menus use, by name.
std::span<const codec::EnumerationInfo> commandEnumerations();
const codec::EnumerationInfo& enumerationNamed(std::string_view name);

struct TransactionReqData {
  // 255 entries: the command menu, then the request's fields depth first.
  static Table doCreditData();
  // The table of the command a text form ("TransactionCommand.DoCreditRequest")
  // names: nullopt without a ".", an empty table for a name the group lacks.
  static std::optional<Table> queryDataByString(std::string_view text);
  // Throws FieldTypeError when an entry holds a value of another kind than its field.
  static POSLinkTransaction::TransactionDoCreditRequest formDoCreditRequest(const Table& table);
};

struct TransactionRspData {
  // 230 read-only entries, one per field path of the reply.
  static Table doCreditData();
  static std::optional<Table> queryDataByString(std::string_view text);
  static ReplyValue _parseTransactionDoCreditResponse(std::string_view kID,
                                                      const POSLinkTransaction::TransactionDoCreditResponse& response);
  // The fill of one entry from the reply, by the entry's kind.
  static std::function<void(Entry&)> parseRspTransactionDoCreditResponse(
      POSLinkTransaction::TransactionDoCreditResponse response);
};

// Applies `fill` to every entry in order. An error comes back as its text (and is
// logged), never thrown: the reply is already in hand, and a table that cannot
// show it must not turn an approved payment into a failed one.
std::optional<std::string> fillResponseTable(Table& table, const std::function<void(Entry&)>& fill);

}  // namespace kestrio::poslink
