/*
 * Defines the package printer form as plain data and adds the two things the shared panel leaves
 * to its subclasses: the order-kind chips on a card and the test print. The base class builds
 * cards and dialogs from the form and calls decorateCard() while building a card. runTest() hands
 * a sample order to the pack print service and turns the outcome into a message with a success
 * flag.
 */
#include "app/apps/admin/printers/printer_package.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/apps/admin/printers/chip_flow_layout.h"
#include "app/services/kitchen/kitchen_station.h"
#include "app/services/kitchen/pack_print_service.h"
#include "app/state/printers_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// The form is built on the first call and lives until the program ends, so callers may keep the
// reference.
const NamedPrinterForm& packagePrinterForm() {
  // The values are positional and must follow the field order of NamedPrinterForm. An option row
  // holds text key, document key and default; a size row has no default; a number row ends with
  // its default, such as 12 for item_indent. The last list fixes the order of the saved keys: 21
  // options, 7 sizes and 2 numbers, plus name, printer, template, total_balance_text and
  // pack_kinds, make 35. A new setting therefore needs a row in its own list and a place in this
  // one, and the test that counts the keys has to follow.
  static const NamedPrinterForm form{
      QStringLiteral("Package Printer"),
      QStringLiteral("package"),
      QStringLiteral("Add package printer"),
      QStringLiteral("No package printers configured"),
      QStringLiteral("upload_package"),
      false,
      {{"hw_printer_dialog_opt_enable", "enable", false},
       {"hw_printer_dialog_opt_separator", "separator", false},
       {"hw_printer_dialog_opt_print_subtotal", "print_subtotal", false},
       {"hw_printer_dialog_opt_print_store", "print_store", true},
       {"hw_printer_dialog_opt_print_summary", "print_summary", true},
       {"hw_printer_dialog_opt_print_grand_total", "print_grand_total", true},
       {"hw_printer_dialog_opt_print_cd_cash", "print_cd_cash", false},
       {"hw_printer_dialog_opt_print_cd_cash_price", "print_cd_cash_price", true},
       {"hw_printer_dialog_opt_cd_cash_bold", "cd_cash_bold", true},
       {"hw_printer_dialog_opt_print_cd_fee", "print_cd_fee", false},
       {"hw_printer_dialog_opt_print_cd_str", "print_cd_str", false},
       {"hw_printer_dialog_opt_print_cd_applied", "print_cd_applied", false},
       {"hw_printer_dialog_opt_print_item_price", "print_item_price", true},
       {"hw_printer_dialog_opt_print_mod_price", "print_mod_price", true},
       {"hw_printer_dialog_opt_lan2_only", "lan2_only", false},
       {"hw_printer_dialog_opt_dual_lan", "dual_lan", false},
       {"hw_printer_dialog_opt_lan2_top", "lan2_top", false},
       {"hw_printer_dialog_opt_count_bracket", "count_bracket", false},
       {"hw_printer_dialog_opt_print_phone", "print_phone", true},
       {"hw_printer_dialog_opt_item_bold", "item_bold", false},
       {"hw_printer_dialog_opt_print_server_name", "print_server_name", true}},
      {{"hw_printer_dialog_size_item", "item_size"},
       {"hw_printer_dialog_size_modifier", "mod_item_size"},
       {"hw_printer_dialog_size_lan2", "lan2_size"},
       {"hw_printer_dialog_size_order_type", "kind_size"},
       {"hw_printer_dialog_size_service_time", "online_time_size"},
       {"hw_printer_dialog_size_cd_grand_total", "cd_cash_size"},
       {"hw_printer_dialog_size_cust_name", "cust_name_size"}},
      {{"hw_printer_dialog_item_indent", "item_indent", 12},
       {"hw_printer_dialog_modifier_indent", "mod_item_indent", 37}},
      {"name",
       "printer",
       "template",
       "enable",
       "separator",
       "item_bold",
       "item_size",
       "mod_item_size",
       "lan2_size",
       "dual_lan",
       "lan2_top",
       "item_indent",
       "mod_item_indent",
       "lan2_only",
       "kind_size",
       "online_time_size",
       "print_store",
       "print_summary",
       "print_item_price",
       "print_mod_price",
       "print_subtotal",
       "print_cd_cash",
       "print_cd_cash_price",
       "cd_cash_size",
       "cd_cash_bold",
       "print_cd_fee",
       "print_cd_str",
       "print_cd_applied",
       "print_grand_total",
       "total_balance_text",
       "count_bracket",
       "print_phone",
       "cust_name_size",
       "print_server_name",
       "pack_kinds"},
  };
  return form;
}

// While the base constructor runs, virtual calls do not reach this class, so cards built there
// lack the chips; the rebuild in the body makes them again with decorateCard() in place.
PackagePrintersPanel::PackagePrintersPanel(PrinterPanelDeps deps, QWidget* parent)
    : NamedPrintersPanel(packagePrinterForm(), std::move(deps), parent) {
  setObjectName(QStringLiteral("packagePrintersPanel"));
  rebuild();  // the base built its cards before decorateCard reached this class
}

// Adds a row of chips below the card's texts, one for each kind that packKindsFor() returns. That
// function, not the raw pack_kinds list, decides what is shown, so an entry with an empty list
// still gets its default kinds.
void PackagePrintersPanel::decorateCard(QVBoxLayout* texts, const Json& entry) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("packKinds"));
  auto* flow = new ChipFlowLayout(row, 0, 4, 4);
  for (const std::string& kind : PrintersSettingsSession::packKindsFor(entry)) {
    // The kind words in upper case, as the dialog's chips show them; a kind the
    // catalogue has no word for shows as stored.
    const QString key = QStringLiteral("hw_printer_dialog_kind_") + QString::fromStdString(kind);
    // For "pickup" the key is hw_printer_dialog_kind_pickup. The check comes first so that an
    // unknown kind appears as its own word and not as a missing text.
    const QString word = deps_.texts.contains(key) ? deps_.texts.text(key) : QString::fromStdString(kind);
    auto* chip = new QLabel(word.toUpper(), row);
    // The tests find the chips by this object name.
    chip->setObjectName(QStringLiteral("packKind"));
    chip->setStyleSheet(
        QStringLiteral("QLabel{border:1px solid #90A4AE;border-radius:8px;padding:1px 6px;font-size:11px;}"));
    flow->addWidget(chip);
  }
  texts->addWidget(row);
}

// Prints a sample order through the same service as real packing slips. The entry is not used,
// because the service picks the printers from the stored settings; a test started on one card can
// thus print on several.
QCoro::Task<NamedPrintersPanel::TestResult> PackagePrintersPanel::runTest(Json entry) {
  (void)entry;
  try {
    // The order has no kind, so every enabled package printer prints it.
    Json order = testOrder(QString());
    // kitchenStation() supplies this station and its remote queue, which lets a printer attached
    // to another station take part in the test.
    QCoro::Task<bool> printing = PackPrintService::print(std::move(order), deps_.printers, kitchenStation());
    const bool printed = co_await std::move(printing);
    // A false result means that no printer took the slip. It is returned with the flag off, so the
    // panel can tell it from a success.
    co_return printed ? TestResult{deps_.texts.text(QStringLiteral("prt_pack_test_sent")), true}
                      : TestResult{deps_.texts.text(QStringLiteral("prt_pack_no_printer")), false};
  } catch (const std::exception& e) {
    // An exception ends here as a failed result, with its text put in place of the {} in the
    // message.
    co_return TestResult{deps_.texts.text(QStringLiteral("prt_pack_test_error"))
                             .replace(QStringLiteral("{}"), QString::fromUtf8(e.what())),
                         false};
  }
}

}  // namespace kestrio
