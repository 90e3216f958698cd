#pragma once
// The rows of an admin settings page as data, and what the page does with them apart
// from its widgets: the typed read of a stored value, the text forms, the changed
// marker, the undo and the map a save writes.
#include <QString>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "kestrio/json.h"

namespace kestrio::admin {

enum class RowControl { check, text, choice };

// How the document stores a key, and so how a save writes the row.
enum class StoredAs {
  boolean,
  text,         // the field's text, trimmed
  timeOfDay,    // text "h:m"; a stored {hour, miniute} map shows as "h:m" and is kept while its text is unchanged
  integer,      // _parse_int
  decimal,      // _parse_double
  integerList,  // _csv_to_ints
  decimalList,  // _csv_to_doubles
  numberList,   // _csv_to_nums
  choice,       // one of the row's option values
};

enum class Keyboard { text, numeric, decimal };

struct SettingRow {
  const char* section;  // catalogue key of the section title
  const char* key;      // key in the document's data
  const char* label;    // catalogue key
  RowControl control;
  StoredAs stored;
  const char* absent;  // JSON of the value shown, and saved untouched, when the key is missing
  const char* hint;
  Keyboard keyboard;
  bool inverted;   // a box showing the negation of the key
  bool anyAsText;  // a field showing any stored value in its text form, not only texts and numbers
};

// One option of a choice row.
struct SettingChoice {
  const char* key;
  const char* value;
  const char* label;  // catalogue key
};

struct SettingsTable {
  std::span<const SettingRow> rows;  // display order
  std::span<const SettingChoice> choices;
  std::span<const char* const> saveOrder;  // every key a save writes, in its order
};

// Number and list forms of a field's text. The comma is the only list separator;
// empty pieces add nothing and a piece that does not parse counts as 0.
std::int64_t _parse_int(const QString& text);
double _parse_double(const QString& text);
Json _csv_to_ints(const QString& text);
Json _csv_to_doubles(const QString& text);
Json _csv_to_nums(const QString& text);
// The items' text forms joined by ", ".
QString _csv_from_list(const Json& list);
// The shortest text that reads back to the number, with ".0" on whole numbers.
QString decimalText(double value);

// What a read wants of a stored value.
enum class Wanted { boolean, text, anyText, integer, decimal, list };
// data[key] when it is of the wanted type (a number for text, numeric text for a
// decimal, any value for anyText, in its text form), else the fallback.
Json _get(const Json& data, const std::string& key, const Json& fallback, Wanted wanted);

// Whether a label passes the search: always for an empty search, else when it holds
// the search in any letter case.
bool _matches(const QString& label, const QString& search);

// The page's values over one loaded snapshot of the document's data.
class SettingsForm {
 public:
  // Starts with every box off, every field empty and a choice at its absent value,
  // until _hydrate_from_cache reads the document.
  explicit SettingsForm(SettingsTable table);

  const SettingsTable& table() const { return table_; }
  const SettingRow* row(const std::string& key) const;

  // Takes a copy of data as the snapshot, fills every value from it, clears the flags.
  void _hydrate_from_cache(const Json& data);
  const Json& snapshot() const { return snapshot_; }

  // The box as shown (the negation of the key on an inverted row).
  bool box(const std::string& key) const;
  // A field's text, or a choice row's value.
  QString text(const std::string& key) const;
  bool changed(const std::string& key) const;

  void setBox(const std::string& key, bool shown);
  void setText(const std::string& key, const QString& text);
  // Recomputes a row's flag against the snapshot for the row's new value as stored.
  void _mark_dirty(const std::string& key, const Json& value);
  // Undo: the snapshot's value (a box cleared and a field emptied when the key was
  // absent, a choice its absent value), then the flag again.
  void _revert_bool(const std::string& key);
  void _revert_text(const std::string& key);

  // The value a save writes for a key.
  Json storedValue(const std::string& key) const;
  // `current` (the document's data now) with every key of the save order set to its
  // value: keys already there keep their place, new ones follow in save order.
  Json savedData(const Json& current) const;

 private:
  Json absentOf(const SettingRow& row) const;
  QString shownText(const SettingRow& row, const Json& data) const;
  Json valueOf(const SettingRow& row) const;

  SettingsTable table_;
  std::map<std::string, const SettingRow*> byKey_;
  std::map<std::string, Json> absent_;
  Json snapshot_ = Json::object();
  std::map<std::string, bool> boxes_;
  std::map<std::string, QString> texts_;
  std::map<std::string, bool> changed_;
};

}  // namespace kestrio::admin
