/*
 * Reads and edits the printer settings of one document: a pool of devices, receipt rows by
 * station, and named kitchen and package entries. Readers go through curr() and return values with
 * defaults or labels worked in. Writers change a copy of a list or map and hand it whole to
 * set_curr_and_save, so a refused edit leaves the stored data as it was. Receipt rows hold copies
 * of pool entries, and the pool writers do not touch those copies.
 */
#include "app/state/printers_settings_session.h"

#include <QUuid>

#include "app/utils/json_utils.h"
#include "app/utils/string_utils.h"

namespace kestrio {

using namespace settings;

namespace {

PrinterEditResult invalid(std::string reason) {
  return PrinterEditResult::failure(PrinterEditOutcome::invalid, std::move(reason));
}

// A key whose value is null counts as absent.
bool has(const Json& entry, const char* key) { return !member(entry, key).is_null(); }

// Entries match by name, else by id, else by the empty text.
std::string matchName(const Json& entry) {
  // Only null counts as absent, so an entry with an empty name is matched by that empty name and
  // its id is not looked at.
  if (has(entry, "name")) return textOr(entry["name"]);
  if (has(entry, "id")) return textOr(entry["id"]);
  return {};
}

const Json& receiptDefaults() {
  // Built once and returned by reference. receipt_settings copies it before laying stored values
  // on top, so the defaults themselves stay unchanged.
  static const Json defaults = {{"kind_size", 2},
                                {"online_time_size", 1},
                                {"item_size", 1},
                                {"mod_item_size", 1},
                                {"lan2_size", 1},
                                {"mod_item_size2", 1},
                                {"phone_size", 2},
                                {"cust_name_size", 1},
                                {"cc_amount_size", 1},
                                {"cd_cash_size", 2},
                                {"pay_info_size", 1},
                                {"cash_receipt_num", 1},
                                {"bottom_margin", 5},
                                {"item_indent", 0},
                                {"mod_item_indent", 2},
                                {"tip_prompt", true},
                                {"tip_prompt_with_checkbox", true},
                                {"tip_prompt_on_receipt", false},
                                {"tip_include_tax", false},
                                {"no_tip_line", false},
                                {"tip_qr", false},
                                {"tip_qr_text", "Scan to add tip"},
                                {"tip_qr_kinds", Json::array()}};
  return defaults;
}

// ip/printerName read the same way for receipt and kitchen printers.
Json resolved(const Json& printer, Json port, Json entry) {
  const std::string ip = textOr(member(printer, "ip"));
  std::string name;
  // usb_name goes before name, so a printer with usb_name "Counter" and name "Front" resolves to
  // "Counter".
  if (has(printer, "usb_name")) {
    name = textOr(printer["usb_name"]);
  } else {
    name = textOr(member(printer, "name"));
  }
  // An empty ip or name is given as null, so callers have one test for a missing value.
  return Json{{"ip", ip.empty() ? Json() : Json(ip)},
              {"port", std::move(port)},
              {"printerName", name.empty() ? Json() : Json(name)},
              {"entry", std::move(entry)}};
}

const JsonPath& poolPath() {
  // pool() spells out the same path for reading, so the two must change together.
  static const JsonPath path = {"data", "pool", "printers"};
  return path;
}

// Writers that change nothing answer at once; the coroutines below hold no braced
// lists (g++ 12 mishandles them in coroutine frames).
QCoro::Task<SettingSaveResult> unchanged() { co_return SettingSaveResult::success(SettingSaveOutcome::saved, std::monostate()); }
// Wraps a result that is already known in a task, which lets the pool writers refuse an entry
// without being coroutines themselves.
QCoro::Task<PrinterEditResult> ready(PrinterEditResult result) { co_return result; }
// Turns the outcome of a save into a PrinterEditResult carrying the id, which is how a caller
// learns an id made by add_printer. The parameters are taken by value because the writer that
// passed them has returned by the time a suspended save resumes.
QCoro::Task<PrinterEditResult> finishEdit(QCoro::Task<SettingSaveResult> save, std::string id) {
  SettingSaveResult saved = co_await std::move(save);
  if (!saved.ok()) co_return PrinterEditResult::failure(PrinterEditOutcome::saveFailed, saved.message());
  co_return PrinterEditResult::success(PrinterEditOutcome::saved, id);
}

}  // namespace

// Returns a copy, so the writers can change the list freely before they save it.
Json PrintersSettingsSession::pool() const { return safeListOfMaps(curr({"data", "pool", "printers"})); }

// Labels a device by its type. A usb printer "Counter" at station "front" gives "Counter (front)",
// and without a name "USB (front)". A network printer shows its ip and port in the same way. Other
// types fall back to the trimmed name, then the id.
std::string PrintersSettingsSession::pool_label(const Json& entry) {
  const std::string type = textOr(member(entry, "type"));
  const std::string station = textOr(member(entry, "station"));
  const std::string name = trimmed(textOr(member(entry, "name")));
  if (type == "usb") {
    std::string core = entry.contains("usb_name") && textOf(entry["usb_name"]) ? textOr(entry["usb_name"]) : name;
    return core.empty() ? "USB (" + station + ")" : core + " (" + station + ")";
  }
  if (type == "network") {
    std::string core = textOr(member(entry, "ip"));
    // The port is added only when it is a JSON integer. A port stored as text is left out of the
    // label.
    if (!core.empty() && member(entry, "port").is_number_integer())
      core += ":" + std::to_string(entry["port"].get<std::int64_t>());
    return core.empty() ? "Network (" + station + ")" : core + " (" + station + ")";
  }
  if (!name.empty()) return name;
  return textOr(member(entry, "id"));
}

Json PrintersSettingsSession::pool_labels_by_id() const {
  Json labels = Json::object();
  for (const Json& entry : pool()) {
    const std::string id = textOr(member(entry, "id"));
    // Entries without an id are left out, and if two share an id the later label replaces the
    // earlier one.
    if (!id.empty()) labels[id] = pool_label(entry);
  }
  return labels;
}

// Gives the first reason an entry is refused, or nullopt when it passes. The id is not checked
// here, since add_printer sees to it.
std::optional<std::string> PrintersSettingsSession::validate(const Json& entry) {
  // The type is tested through member first, because operator[] on a const Json must not be used
  // with a missing key.
  const std::string type = member(entry, "type").is_string() ? entry["type"].get<std::string>() : "";
  if (type != "usb" && type != "network") return std::string("type must be \"usb\" or \"network\"");
  const Json& station = member(entry, "station");
  if (!station.is_string() || station.get<std::string>().empty()) return std::string("station is required");
  auto filled = [&](const char* key) { return !textOr(member(entry, key)).empty(); };
  if (type == "usb" && !filled("usb_name")) return std::string("usb_name is required");
  if (type == "network") {
    if (!filled("ip")) return std::string("ip is required");
    // Text such as "9100" is refused here, as the port has to be an integer in the JSON.
    if (!member(entry, "port").is_number_integer()) return std::string("port (int) is required");
  }
  return std::nullopt;
}

// Completes a copy of the entry, checks it and appends it to the pool. An entry that is not an
// object becomes an empty one, which validate then refuses for its missing type.
QCoro::Task<PrinterEditResult> PrintersSettingsSession::add_printer(Json entry) {
  Json copy = entry.is_object() ? entry : Json::object();
  if (member(copy, "id").is_null()) copy["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Filled in before validate, which refuses a network printer without a port.
  if (member(copy, "type") == "network" && member(copy, "port").is_null()) copy["port"] = 9100;
  if (auto reason = validate(copy)) return ready(invalid("Invalid printer: " + *reason));
  Json list = pool();
  // Taken now because copy is moved into the list before id is used for the result.
  const std::string id = textOr(copy["id"]);
  for (const Json& existing : list) {
    // Compared as JSON values, so the number 5 and the text "5" are different ids.
    if (member(existing, "id") == copy["id"]) return ready(invalid("Duplicate id: " + id));
  }
  list.push_back(std::move(copy));
  return finishEdit(set_curr_and_save(poolPath(), std::move(list)), id);
}

QCoro::Task<PrinterEditResult> PrintersSettingsSession::update_printer(std::string id, Json fields) {
  Json list = pool();
  for (auto& existing : list) {
    if (member(existing, "id") != Json(id)) continue;
    // The fields are merged into a copy and the merged entry is validated, so a caller may send
    // just the port. The merge is one level deep: a nested object is replaced whole.
    Json updated = existing;
    if (fields.is_object()) {
      for (const auto& [k, v] : fields.items()) updated[k] = v;
    }
    if (auto reason = validate(updated)) return ready(invalid("Invalid update: " + *reason));
    // Reached only after validation, and only the first entry with this id is changed.
    existing = std::move(updated);
    return finishEdit(set_curr_and_save(poolPath(), std::move(list)), id);
  }
  return ready(invalid("Printer not found: " + id));
}

QCoro::Task<SettingSaveResult> PrintersSettingsSession::remove_printer(std::string id) {
  Json kept = Json::array();
  const Json list = pool();
  for (const Json& entry : list) {
    if (member(entry, "id") != Json(id)) kept.push_back(entry);
  }
  // Equal sizes mean nothing matched, so the answer is success without a write.
  if (kept.size() == list.size()) return unchanged();
  return set_curr_and_save(poolPath(), std::move(kept));
}

// Stored values win over the defaults key by key. With only {"item_size": 2} stored, item_size is
// 2 and the other keys keep their defaults. Stored keys that have no default are passed on too.
Json PrintersSettingsSession::receipt_settings() const {
  Json settings = receiptDefaults();
  const Json& stored = curr({"data", "receipt", "settings"});
  if (stored.is_object()) {
    for (const auto& [k, v] : stored.items()) settings[k] = v;
  }
  return settings;
}

QCoro::Task<SettingSaveResult> PrintersSettingsSession::set_receipt_settings(Json values) {
  // Starts from the merged settings, so the defaults are written to the document along with the
  // new values. From then on, a changed default no longer shows through for those keys.
  Json settings = receipt_settings();
  if (values.is_object()) {
    for (const auto& [k, v] : values.items()) settings[k] = v;
  }
  return set_curr_and_save(JsonPath{"data", "receipt", "settings"}, std::move(settings));
}

Json PrintersSettingsSession::receipt_rows_for_station(const std::string& stationId) const {
  Json rows = Json::array();
  for (const Json& row : safeListOfMaps(curr({"data", "receipt", "printers"}))) {
    // A row's name holds the station id. A station may have several rows, and their order in the
    // list gives the slot numbers used by set_receipt_slot_copy.
    if (member(row, "name") == Json(stationId)) rows.push_back(row);
  }
  return rows;
}

Json PrintersSettingsSession::receiptPrinterForStation(const std::string& stationId) const {
  const Json rows = receipt_rows_for_station(stationId);
  if (rows.empty()) return Json();
  const Json& printer = asMap(member(rows[0], "printer"));
  // Uses the station's first row only, with 9100 when the port gives no number. The entry in the
  // result is the printer object, not the whole row.
  return resolved(printer, safeInt(member(printer, "port"), 9100), printer);
}

// Without a poolId the slot is removed. With one, an existing slot gets a fresh copy of that pool
// entry, and a slot that does not exist gets a new row.
QCoro::Task<SettingSaveResult> PrintersSettingsSession::set_receipt_slot_copy(std::string stationId, int slot,
                                                                       std::optional<std::string> poolId) {
  const Json& stored = curr({"data", "receipt", "printers"});
  Json rows = stored.is_array() ? stored : Json::array();
  std::vector<size_t> positions;
  for (size_t i = 0; i < rows.size(); ++i) {
    // positions[slot] is the index in rows of the station's row for that slot, while rows of other
    // stations stay where they are.
    if (member(rows[i], "name") == Json(stationId)) positions.push_back(i);
  }
  const bool exists = slot >= 0 && static_cast<size_t>(slot) < positions.size();
  if (!poolId) {
    if (!exists) return unchanged();
    // The station's later slots move down by one: after slot 1 of three is removed, the former
    // slot 2 is slot 1.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(positions[static_cast<size_t>(slot)]));
    return set_curr_and_save(JsonPath{"data", "receipt", "printers"}, std::move(rows));
  }
  Json found;
  for (const Json& entry : pool()) {
    if (textOr(member(entry, "id")) == *poolId) {
      found = entry;
      break;
    }
  }
  // An unknown pool id changes nothing and still answers with success.
  if (found.is_null()) return unchanged();
  Json printer = {
      {"name", textOr(member(found, "name"))}, {"station", textOr(member(found, "station"))}, {"pool_id", *poolId}};
  // Laid over the three keys above, so the pool entry's own values win, while name and station are
  // present even if the entry lacks them.
  for (const auto& [k, v] : found.items()) printer[k] = v;
  if (exists) {
    Json& row = rows[positions[static_cast<size_t>(slot)]];
    if (!row.is_object()) row = Json::object();
    // Only name and printer are set, so other keys of the row survive.
    row["name"] = stationId;
    row["printer"] = std::move(printer);
  } else {
    Json row = {{"name", stationId}, {"printer", std::move(printer)}};
    size_t at = rows.size();
    if (!positions.empty()) {
      // A new row goes behind the station's last one. With 5 rows and the station at 1 and 3, slot
      // 2 gives 3 + 1 + (2 - 2) = 4. Slot 4 gives 6, which is clamped to 5, the end of the list.
      const std::ptrdiff_t wanted =
          static_cast<std::ptrdiff_t>(positions.back()) + 1 + (slot - static_cast<std::ptrdiff_t>(positions.size()));
      at = static_cast<size_t>(std::clamp<std::ptrdiff_t>(wanted, 0, static_cast<std::ptrdiff_t>(rows.size())));
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  }
  return set_curr_and_save(JsonPath{"data", "receipt", "printers"}, std::move(rows));
}

Json PrintersSettingsSession::namedEntries(const char* section) const {
  return safeListOfMaps(curr({"data", section, "printers"}));
}

// Replaces the first matching entry whole, without merging, or appends a new one. The name
// argument overrides a name inside entry.
QCoro::Task<SettingSaveResult> PrintersSettingsSession::setNamed(const char* section, std::string name, Json entry) {
  Json list = namedEntries(section);
  Json copy = entry.is_object() ? entry : Json::object();
  copy["name"] = name;
  bool replaced = false;
  for (auto& existing : list) {
    // An entry without a name matches by its id, so one with id "k1" is replaced when "k1" is set,
    // and the new entry carries that as its name.
    if (matchName(existing) == name) {
      existing = copy;
      replaced = true;
      break;
    }
  }
  if (!replaced) list.push_back(std::move(copy));
  return set_curr_and_save(JsonPath{"data", section, "printers"}, std::move(list));
}

QCoro::Task<SettingSaveResult> PrintersSettingsSession::removeNamed(const char* section, std::string name) {
  const Json list = namedEntries(section);
  Json kept = Json::array();
  for (const Json& entry : list) {
    // Drops all entries that match, not just the first.
    if (matchName(entry) != name) kept.push_back(entry);
  }
  if (kept.size() == list.size()) return unchanged();
  return set_curr_and_save(JsonPath{"data", section, "printers"}, std::move(kept));
}

Json PrintersSettingsSession::kitchen_printers() const { return namedEntries("kitchen"); }
QCoro::Task<SettingSaveResult> PrintersSettingsSession::set_kitchen_printer(std::string name, Json entry) {
  return setNamed("kitchen", std::move(name), std::move(entry));
}
QCoro::Task<SettingSaveResult> PrintersSettingsSession::remove_kitchen_printer(std::string name) {
  return removeNamed("kitchen", std::move(name));
}
// Returned as stored, with no defaults laid underneath as receipt_settings does.
Json PrintersSettingsSession::kitchen_settings() const { return asMap(curr({"data", "kitchen", "settings"})); }

Json PrintersSettingsSession::package_printers() const { return namedEntries("package"); }
QCoro::Task<SettingSaveResult> PrintersSettingsSession::set_package_printer(std::string name, Json entry) {
  return setNamed("package", std::move(name), std::move(entry));
}
QCoro::Task<SettingSaveResult> PrintersSettingsSession::remove_package_printer(std::string name) {
  return removeNamed("package", std::move(name));
}
Json PrintersSettingsSession::package_settings() const { return asMap(curr({"data", "package", "settings"})); }

// Looks at the name alone, without the step to the id that matchName takes, and gives null when no
// entry has it.
Json PrintersSettingsSession::lookupKitchenPrinter(const std::string& name) const {
  for (const Json& entry : namedEntries("kitchen")) {
    if (textOr(member(entry, "name")) != name) continue;
    const Json& printer = asMap(member(entry, "printer"));
    const Json& rawPort = member(printer, "port");
    // Stays null when the port is missing or does not parse; 9100 is not assumed as it is for
    // receipt printers. The text "9100" becomes the number 9100.
    Json port;
    if (rawPort.is_number_integer()) {
      port = rawPort;
    } else if (auto text = textOf(rawPort)) {
      if (auto parsed = parseInt64(*text)) port = *parsed;
    }
    // Passes the whole kitchen entry, so the caller also gets the settings beside the printer
    // object.
    return resolved(printer, std::move(port), entry);
  }
  return Json();
}

std::vector<DropdownItem> PrintersSettingsSession::kitchen_printer_dropdown_items() const {
  std::vector<DropdownItem> items;
  for (const Json& entry : namedEntries("kitchen")) {
    // The name, or the id when there is no name, becomes the value of the item. An entry with
    // neither is skipped.
    std::string value = has(entry, "name") ? textOr(entry["name"]) : textOr(member(entry, "id"));
    if (value.empty()) continue;
    const Json& printer = member(entry, "printer");
    std::string details;
    if (printer.is_object()) {
      const std::string pname = textOr(member(printer, "name"));
      const std::string station = textOr(member(printer, "station"));
      if (!pname.empty()) details = pname;
      // An entry "Grill" on printer "Hot" at station "front" reads "Grill (Hot @front)", and
      // without a printer name "Grill (@front)".
      if (!station.empty()) details += (details.empty() ? "@" : " @") + station;
    }
    items.push_back({value, details.empty() ? value : value + " (" + details + ")"});
  }
  return items;
}

std::vector<std::string> PrintersSettingsSession::packKindsFor(const Json& entry) {
  auto kinds = textList(member(entry, "pack_kinds"));
  // An empty list is treated like a missing one and gives the full set below, so it does not mean
  // that no kind is packed.
  if (kinds && !kinds->empty()) return *kinds;
  return {"pickup", "togo", "delivery", "online", "thirdparty", "ecr"};
}

}  // namespace kestrio
