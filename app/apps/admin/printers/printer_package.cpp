#include "app/apps/admin/printers/printer_package.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/apps/admin/printers/chip_flow_layout.h"
#include "app/services/kitchen/kitchen_station.h"
#include "app/services/kitchen/pack_print_service.h"
#include "app/state/printers_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

const NamedPrinterForm& packagePrinterForm() {
  static const NamedPrinterForm form{
      QStringLiteral("Package Printer"),
      QStringLiteral("package"),
      QStringLiteral("Add package printer"),
      QStringLiteral("No package printers configured"),
      QStringLiteral("upload_package"),
      false,
      {{"Enable", "enable", false},
       {"Print Separator", "separator", false},
       {"Print Subtotal", "print_subtotal", false},
       {"Print Store Info", "print_store", true},
       {"Print Summary", "print_summary", true},
       {"Print Grand Total", "print_grand_total", true},
       {"Print CD Cash", "print_cd_cash", false},
       {"Print CD Cash Price", "print_cd_cash_price", true},
       {"CD Cash Bold", "cd_cash_bold", true},
       {"Print CD Fee", "print_cd_fee", false},
       {"Print CD Str.", "print_cd_str", false},
       {"Print CD Applied", "print_cd_applied", false},
       {"Print Item Price", "print_item_price", true},
       {"Print Modifier Price", "print_mod_price", true},
       {"2nd Lan Only", "lan2_only", false},
       {"Print 2nd Lan", "dual_lan", false},
       {"2nd Lan on Top", "lan2_top", false},
       {"Use Bracket for Count", "count_bracket", false},
       {"Print Phone", "print_phone", true},
       {"Item Bold", "item_bold", false},
       {"Print Server Name", "print_server_name", true}},
      {{"Item", "item_size"},
       {"Modifier", "mod_item_size"},
       {"2nd Language", "lan2_size"},
       {"Order Type", "kind_size"},
       {"Service Time", "online_time_size"},
       {"CD / Grand Total", "cd_cash_size"},
       {"Cust. Name", "cust_name_size"}},
      {{"Item Indent", "item_indent", 12}, {"Modifier Indent", "mod_item_indent", 37}},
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

PackagePrintersPanel::PackagePrintersPanel(PrinterPanelDeps deps, QWidget* parent)
    : NamedPrintersPanel(packagePrinterForm(), std::move(deps), parent) {
  setObjectName(QStringLiteral("packagePrintersPanel"));
}

void PackagePrintersPanel::decorateCard(QVBoxLayout* texts, const Json& entry) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("packKinds"));
  auto* flow = new ChipFlowLayout(row, 0, 4, 4);
  for (const std::string& kind : PrintersSettingsSession::packKindsFor(entry)) {
    auto* chip = new QLabel(QString::fromStdString(kind).toUpper(), row);
    chip->setObjectName(QStringLiteral("packKind"));
    chip->setStyleSheet(QStringLiteral("QLabel{border:1px solid #90A4AE;border-radius:8px;padding:1px 6px;font-size:11px;}"));
    flow->addWidget(chip);
  }
  texts->addWidget(row);
}

QCoro::Task<NamedPrintersPanel::TestResult> PackagePrintersPanel::runTest(Json entry) {
  (void)entry;
  try {
    // The order has no kind, so every enabled package printer prints it.
    Json order = testOrder(QString());
    QCoro::Task<bool> printing = PackPrintService::print(std::move(order), deps_.printers, kitchenStation());
    const bool printed = co_await std::move(printing);
    co_return printed ? TestResult{deps_.texts.text(QStringLiteral("prt_pack_test_sent")), true}
                      : TestResult{deps_.texts.text(QStringLiteral("prt_pack_no_printer")), false};
  } catch (const std::exception& e) {
    co_return TestResult{deps_.texts.text(QStringLiteral("prt_pack_test_error"))
                             .replace(QStringLiteral("{}"), QString::fromUtf8(e.what())),
                         false};
  }
}

}  // namespace kestrio
