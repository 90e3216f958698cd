#pragma once
// Lookups of a request field table by kID, for the request form builders, and the
// rows a reply's record lists become in a response table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/poslink2/field_tables/field_table.h"
#include "common/codec/value.h"

namespace kestrio::poslink {

// What a lookup found: the entry's kValue, or for a model list the records its rows
// make (absent while the entry has no data).
struct QueryValue {
  FieldValue value;
  std::optional<std::vector<codec::RecordPtr>> records;
};

struct MessageClass;

struct RequestListModelQuery {
  // Throws FieldTypeError for malformed rows or a cell value of the wrong kind.
  static QueryValue query(const std::string& kID, const Table& table);
  // The class each row of the record list with that kID becomes; nullptr for a kID
  // that names no record list of a request.
  static const MessageClass* recordClass(std::string_view kID);
};

struct RequestListEnumShowTextBoxHardKeyListQuery {
  static constexpr const char* kHardKeyListID = "Form_Request_ShowTextBoxRequest-hardKeyList";
  // One key name per row ("KEY0".."KEY9", "KEYCLEAR", "KEYCANCEL", "KEYENTER", "" for
  // NotSet): the name of the row's last cell, absent for a row without cells.
  static std::optional<std::vector<std::optional<std::string>>> query(const Table& table);
};

struct GroupQuery {
  // True when an entry with the kID is a Group switched off (kGroupArrowOpen and
  // kBitmapEnable both false).
  static bool queryIfNull(const std::string& kID, const Table& table);
};

struct ListStringQuery {
  // The data of the first entry with the kID, as texts; absent without one.
  static std::optional<std::vector<std::optional<std::string>>> query(const std::string& kID, const Table& entries);
};

// The three lists of the batch close reply: the batch's tax totals, the merchant
// totals (with groups and a nested list of each merchant's tax totals) and those
// nested tax totals. Another kID gives one empty row per record.
struct ResponseMultipleListModelQuery {
  static bool handles(std::string_view kID);
  // Throws std::logic_error for an item that is not of the list's class.
  static FieldList query(const std::string& kID, const std::vector<codec::RecordPtr>& records);
};

struct ResponseListModelQuery {
  // One row per record, in order; a kID no response table uses gives empty rows.
  // A record of another class than the kID's list holds is a broken invariant and
  // throws std::logic_error; an absent item (a reply may hold one) throws FieldTypeError.
  static FieldList query(const std::string& kID, const std::vector<codec::RecordPtr>& records);
};

}  // namespace kestrio::poslink
