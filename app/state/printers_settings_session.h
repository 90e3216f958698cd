#pragma once
// The "printers" document: the printer pool, each station's receipt printers and
// layout, the kitchen and packing-slip printers. Every writer here saves at once.
#include <optional>
#include <string>
#include <vector>

#include "app/state/setting_session.h"
#include "app/state/settings_values.h"

namespace kestrio {

enum class PrinterEditOutcome { saved, invalid, saveFailed };
// The pool id on success; the reason ("Invalid printer: ...") otherwise.
using PrinterEditResult = Result<PrinterEditOutcome, std::string>;

class PrintersSettingsSession : public SettingSession {
 public:
  explicit PrintersSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("printers", std::move(box)) {}

  Json pool() const;
  static std::string pool_label(const Json& entry);
  Json pool_labels_by_id() const;
  QCoro::Task<PrinterEditResult> add_printer(Json entry);
  QCoro::Task<PrinterEditResult> update_printer(std::string id, Json fields);
  QCoro::Task<SettingSaveResult> remove_printer(std::string id);

  Json receipt_settings() const;
  QCoro::Task<SettingSaveResult> set_receipt_settings(Json values);
  Json receipt_rows_for_station(const std::string& stationId) const;
  // {ip, port, printerName, entry} or null.
  Json receiptPrinterForStation(const std::string& stationId) const;
  QCoro::Task<SettingSaveResult> set_receipt_slot_copy(std::string stationId, int slot, std::optional<std::string> poolId);

  Json kitchen_printers() const;
  QCoro::Task<SettingSaveResult> set_kitchen_printer(std::string name, Json entry);
  QCoro::Task<SettingSaveResult> remove_kitchen_printer(std::string name);
  Json kitchen_settings() const;
  Json lookupKitchenPrinter(const std::string& name) const;
  std::vector<DropdownItem> kitchen_printer_dropdown_items() const;

  Json package_printers() const;
  QCoro::Task<SettingSaveResult> set_package_printer(std::string name, Json entry);
  QCoro::Task<SettingSaveResult> remove_package_printer(std::string name);
  Json package_settings() const;
  static std::vector<std::string> packKindsFor(const Json& entry);

  // The first failing rule's reason, none when the entry is valid.
  static std::optional<std::string> validate(const Json& entry);

 private:
  Json namedEntries(const char* section) const;
  QCoro::Task<SettingSaveResult> setNamed(const char* section, std::string name, Json entry);
  QCoro::Task<SettingSaveResult> removeNamed(const char* section, std::string name);
};

}  // namespace kestrio
