/*
 * Holds a settings page's values between load and save, without widgets. _hydrate_from_cache
 * copies the document into snapshot_ and derives the shown boxes and texts from it. setBox and
 * setText change those and recompute the row's flag against the snapshot, and the reverts go back
 * through the same setters. storedValue turns a shown value into typed JSON, and savedData lays
 * the results over the document's current data. The flags do not filter a save: each key of the
 * save order is written, edited or not.
 */
#include "app/apps/admin/common/settings_rows.h"

#include <QStringList>
#include <cmath>
#include <stdexcept>

#include "app/utils/biz_date.h"
#include "app/utils/string_utils.h"

namespace kestrio::admin {
namespace {

// A JSON null counts as a missing key. The pointer leads into data, so it holds only while that
// object lives unchanged.
const Json* settingsRowsFind(const Json& data, const std::string& key) {
  if (!data.is_object()) return nullptr;
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return nullptr;
  return &*it;
}

bool settingsRowsIsTrue(const Json* value) { return value != nullptr && *value == Json(true); }

// The parts are not padded with zeros: hour 4 and minute 5 give 4:5. storedValue compares a field
// with this same form, so a change here also decides which stored maps are kept.
QString settingsRowsTimeOfDay(const Json& map) {
  const auto [hour, minute] = _parseDayStart(map);
  return QStringLiteral("%1:%2").arg(hour).arg(minute);
}

// A value as text: the text itself, numbers in their JSON reading form, lists as the
// fields show them.
QString settingsRowsTextForm(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(numberText(value));
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_array()) return _csv_from_list(value);
  return QString::fromStdString(value.dump());
}

// The snapshot's value as its row shows it, for the changed marker and the undo.
QString settingsRowsLoadedText(const SettingRow& row, const Json& value) {
  if (row.stored == StoredAs::timeOfDay && value.is_object()) return settingsRowsTimeOfDay(value);
  return settingsRowsTextForm(value);
}

template <typename Parse>
Json settingsRowsCsv(const QString& text, Parse parse) {
  Json out = Json::array();
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString item = piece.trimmed();
    // split keeps empty pieces, so this test is what drops them, along with pieces made of spaces
    // only.
    if (!item.isEmpty()) out.push_back(parse(item));
  }
  return out;
}

Wanted settingsRowsWanted(const SettingRow& row) {
  // anyAsText wins over the stored kind. An integer row with it shows a stored text "100", where
  // Wanted::integer would give the fallback.
  if (row.anyAsText) return Wanted::anyText;
  switch (row.stored) {
    case StoredAs::boolean:
      return Wanted::boolean;
    case StoredAs::integer:
      return Wanted::integer;
    case StoredAs::decimal:
      return Wanted::decimal;
    case StoredAs::integerList:
    case StoredAs::decimalList:
    case StoredAs::numberList:
      return Wanted::list;
    case StoredAs::text:
    case StoredAs::timeOfDay:
    case StoredAs::choice:
      break;
  }
  return Wanted::text;
}

}  // namespace

std::int64_t _parse_int(const QString& text) { return parseInt64(text.trimmed().toStdString()).value_or(0); }

double _parse_double(const QString& text) {
  // NaN and the infinities parse but cannot be stored in the document: they count as 0.
  const std::optional<double> value = parseDouble(text.trimmed().toStdString());
  return value && std::isfinite(*value) ? *value : 0.0;
}

Json _csv_to_ints(const QString& text) {
  return settingsRowsCsv(text, [](const QString& item) { return Json(_parse_int(item)); });
}

Json _csv_to_doubles(const QString& text) {
  return settingsRowsCsv(text, [](const QString& item) { return Json(_parse_double(item)); });
}

Json _csv_to_nums(const QString& text) { return _csv_to_doubles(text); }

QString _csv_from_list(const Json& list) {
  QStringList items;
  if (list.is_array()) {
    // A nested list comes back here through its text form and so is flattened: [1,[2,3]] reads 1,
    // 2, 3.
    for (const Json& item : list) items << settingsRowsTextForm(item);
  }
  return items.join(QStringLiteral(", "));
}

QString decimalText(double value) { return QString::fromStdString(numberText(Json(value))); }

// The fallback is returned as it is, with no check of its type, so a Wanted::integer read can
// yield a text when the row's absent value is one.
Json _get(const Json& data, const std::string& key, const Json& fallback, Wanted wanted) {
  const Json* value = settingsRowsFind(data, key);
  if (!value) return fallback;
  switch (wanted) {
    case Wanted::boolean:
      return value->is_boolean() ? *value : fallback;
    case Wanted::text:
      if (value->is_string()) return *value;
      if (value->is_number()) return Json(numberText(*value));
      return fallback;
    case Wanted::anyText:
      return value->is_string() ? *value : Json(settingsRowsTextForm(*value).toStdString());
    case Wanted::integer:
      return value->is_number_integer() ? *value : fallback;
    case Wanted::decimal:
      // The conversion to double turns a stored 2 into 2.0, which is also how the field then shows
      // it.
      if (value->is_number()) return Json(value->get<double>());
      if (value->is_string()) {
        const std::optional<double> parsed = parseDouble(value->get<std::string>());
        if (parsed && std::isfinite(*parsed)) return Json(*parsed);
      }
      return fallback;
    case Wanted::list:
      return value->is_array() ? *value : fallback;
  }
  return fallback;
}

bool _matches(const QString& label, const QString& search) {
  return search.isEmpty() || label.toLower().contains(search.toLower());
}

// Copying the table copies spans, not arrays: the arrays must outlive the form, as byKey_ points
// into them. Json::parse throws when a row's absent text is not valid JSON.
SettingsForm::SettingsForm(SettingsTable table) : table_(table) {
  for (const SettingRow& row : table_.rows) {
    byKey_[row.key] = &row;
    absent_[row.key] = Json::parse(row.absent);
  }
  for (const char* key : table_.saveOrder) {
    // Stops a bad table at construction. storedValue answers null for an unknown key, and a save
    // would write that null into the document.
    if (!byKey_.count(key)) throw std::logic_error(std::string("save order names a key without a row: ") + key);
  }
  // Before the document is read: every box off, every field empty, a choice at its
  // absent value, no snapshot and no flags.
  for (const SettingRow& row : table_.rows) {
    if (row.control == RowControl::check) {
      boxes_[row.key] = false;
    } else {
      texts_[row.key] = row.control == RowControl::choice ? settingsRowsTextForm(absentOf(row)) : QString();
    }
  }
}

const SettingRow* SettingsForm::row(const std::string& key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

Json SettingsForm::absentOf(const SettingRow& row) const { return absent_.at(row.key); }

QString SettingsForm::shownText(const SettingRow& row, const Json& data) const {
  const Json* stored = settingsRowsFind(data, row.key);
  if (row.stored == StoredAs::timeOfDay && stored && stored->is_object()) return settingsRowsTimeOfDay(*stored);
  if (row.stored == StoredAs::choice) {
    // _get hands numbers over as text, so a stored 1 matches an option "1". A value that fits none
    // of the row's options is shown as the absent one.
    const Json value = _get(data, row.key, absentOf(row), Wanted::text);
    for (const SettingChoice& choice : table_.choices) {
      if (choice.key == std::string(row.key) && value == Json(choice.value)) return settingsRowsTextForm(value);
    }
    return settingsRowsTextForm(absentOf(row));
  }
  const Wanted wanted = settingsRowsWanted(row);
  const Json value = _get(data, row.key, absentOf(row), wanted);
  if (wanted == Wanted::decimal && value.is_number()) return decimalText(value.get<double>());
  return settingsRowsTextForm(value);
}

void SettingsForm::_hydrate_from_cache(const Json& data) {
  snapshot_ = data.is_object() ? data : Json::object();
  boxes_.clear();
  texts_.clear();
  changed_.clear();
  for (const SettingRow& row : table_.rows) {
    if (row.control == RowControl::check) {
      const bool value = _get(snapshot_, row.key, absentOf(row), Wanted::boolean) == Json(true);
      boxes_[row.key] = row.inverted ? !value : value;
    } else {
      // Written straight into the map and not through setText. A missing key shows its absent
      // value here, and the marker, which compares a missing text key with empty text, would flag
      // the row on load.
      texts_[row.key] = shownText(row, snapshot_);
    }
  }
}

bool SettingsForm::box(const std::string& key) const {
  auto it = boxes_.find(key);
  return it != boxes_.end() && it->second;
}

QString SettingsForm::text(const std::string& key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? QString() : it->second;
}

bool SettingsForm::changed(const std::string& key) const {
  auto it = changed_.find(key);
  return it != changed_.end() && it->second;
}

// Takes back the negation of an inverted box but leaves a text as typed, neither trimmed nor
// parsed. The marker works on this value; the conversion for a save is done in storedValue.
Json SettingsForm::valueOf(const SettingRow& row) const {
  if (row.control == RowControl::check) {
    const bool shown = box(row.key);
    return Json(row.inverted ? !shown : shown);
  }
  return Json(text(row.key).toStdString());
}

void SettingsForm::setBox(const std::string& key, bool shown) {
  const SettingRow* r = row(key);
  if (!r) return;
  boxes_[key] = shown;
  _mark_dirty(key, valueOf(*r));
}

void SettingsForm::setText(const std::string& key, const QString& text) {
  const SettingRow* r = row(key);
  if (!r) return;
  texts_[key] = text;
  _mark_dirty(key, valueOf(*r));
}

void SettingsForm::_mark_dirty(const std::string& key, const Json& value) {
  const SettingRow* r = row(key);
  if (!r) return;
  const Json* loaded = settingsRowsFind(snapshot_, key);
  bool flag = false;
  if (loaded && loaded->is_array()) {
    // A list is not compared item by item: once edited, the row stays marked.
    flag = true;
  } else if ((loaded && loaded->is_boolean()) || value.is_boolean()) {
    // Whatever is not true counts as false, a missing key included. Clearing an inverted box over
    // a missing key gives true against false, so the row is flagged.
    flag = settingsRowsIsTrue(loaded) != (value == Json(true));
  } else {
    QString before;
    if (loaded) {
      before = settingsRowsLoadedText(*r, *loaded);
    } else if (r->stored == StoredAs::choice) {
      before = settingsRowsTextForm(absentOf(*r));
    }
    flag = settingsRowsTextForm(value) != before;
  }
  changed_[key] = flag;
}

void SettingsForm::_revert_bool(const std::string& key) {
  const SettingRow* r = row(key);
  if (!r) return;
  const bool value = settingsRowsIsTrue(settingsRowsFind(snapshot_, key));
  setBox(key, r->inverted ? !value : value);
}

void SettingsForm::_revert_text(const std::string& key) {
  const SettingRow* r = row(key);
  if (!r) return;
  if (r->stored == StoredAs::choice) {
    // The same path as on load, so a stored value that is not among the options gives the absent
    // one again.
    setText(key, shownText(*r, snapshot_));
    return;
  }
  const Json* loaded = settingsRowsFind(snapshot_, key);
  // A missing key goes back to empty text because that is what _mark_dirty compares with. Putting
  // back an absent value such as "x" would leave the row flagged after its undo.
  setText(key, loaded ? settingsRowsLoadedText(*r, *loaded) : QString());
}

Json SettingsForm::storedValue(const std::string& key) const {
  const SettingRow* r = row(key);
  if (!r) return Json();
  if (r->control == RowControl::check) return valueOf(*r);
  const QString text = this->text(key);
  switch (r->stored) {
    case StoredAs::timeOfDay: {
      // The map form other stations may have written stays until the row is edited.
      const Json* loaded = settingsRowsFind(snapshot_, key);
      // The test is on the text and not on the flag, so 4:30 changed to 4:31 and then typed back
      // still saves the map.
      if (loaded && loaded->is_object() && text == settingsRowsTimeOfDay(*loaded)) return *loaded;
      return Json(text.trimmed().toStdString());
    }
    case StoredAs::integer:
      return Json(_parse_int(text));
    case StoredAs::decimal:
      return Json(_parse_double(text));
    case StoredAs::integerList:
      return _csv_to_ints(text);
    case StoredAs::decimalList:
      return _csv_to_doubles(text);
    case StoredAs::numberList:
      return _csv_to_nums(text);
    case StoredAs::choice:
      return Json(text.toStdString());
    case StoredAs::boolean:
    case StoredAs::text:
      break;
  }
  return Json(text.trimmed().toStdString());
}

// Unedited rows are converted too: a number 7 stored under a text row is written as "7". Neither
// the snapshot nor the flags change here, so the markers stay until _hydrate_from_cache runs with
// the new data.
Json SettingsForm::savedData(const Json& current) const {
  Json out = current.is_object() ? current : Json::object();
  for (const char* key : table_.saveOrder) out[key] = storedValue(key);
  return out;
}

}  // namespace kestrio::admin
