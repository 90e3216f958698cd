// Writes the row editors as an editable request column, a read-only response column
// and the choice dialog with 20 choices, as PNGs into the folder given (docs/screens/).
#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <cstdio>

#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/editors/model_list_editors.h"
#include "app/poslink2/console/editors/string_list_editors.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/transaction_data.h"

using namespace kestrio::poslink;

namespace {

// Failed saves are counted instead of ending the run, so the remaining pictures are still written.
int failures = 0;

// grab() renders the widget itself, not the screen, and the path's ".png" ending selects the
// format.
void save(QWidget& w, const QString& path) {
  if (!w.grab().save(path)) {
    std::fprintf(stderr, "not written: %s\n", qPrintable(path));
    ++failures;
  }
}

// Wraps a text in an entry with the single key "data", the form in which the request's menu row
// gets its choices.
FieldValue option(const std::string& text) { return FieldValue(std::make_shared<Entry>(Entry{{"data", text}})); }

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the first widget is built.
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Creates missing parent folders too and accepts an existing one. Its result is not read; a
  // folder that could not be made shows up as failed saves.
  QDir().mkpath(out);
  const QString id = QStringLiteral("Transaction_Request_DoCreditRequest-");
  const FieldValue::List types = {option("TransactionTransactionType.Sale"), option("TransactionTransactionType.Return")};

  QWidget request;
  request.setStyleSheet(QStringLiteral("background:white;"));
  // Rows added to this layout become children of the stack widget and are freed with it, so none
  // is deleted by hand.
  auto* col = new QVBoxLayout(&request);
  col->setSpacing(0);
  col->addWidget(new MenuItemView({id + "transactionType", "TransactionTransactionType.Sale", "transactionType", types, 1, 1}, {}));
  col->addWidget(new InputItem({id + "amountInformation", 1, "transactionAmount", "1250", true, std::nullopt, 1, "cents"}, {}));
  col->addWidget(new InputItem({id + "hostCredential_password", 2, "password", "secret", true, std::nullopt, 2, ""}, {}));
  col->addWidget(new InputItem({"Manage_Request_UpdateResourceFileRequest-fileUrl", 1, "fileUrl", "", true, "Select", 2, ""}, {}));
  col->addWidget(new BoolenItem({true, 1, 1, "signatureCapture"}, {}));
  col->addWidget(new GroupItem({id + "lodging", true, "lodging", 1, 1, std::nullopt}, {}));
  col->addWidget(new GroupItem({id + "transactionBehavior_programPromptsFlag", true, "programPromptsFlag", 2, 1, true}, {}, {}));
  col->addWidget(new GroupItem({id + "transactionBehavior_entryMode", false, "entryMode", 2, 1, false}, {}, {}));
  // Edit mode 1, so the row shows "item count: 3"; the response column gives the same texts in
  // mode 2.
  col->addWidget(new StringListItem(1, "additionalInfo", {"A1", "B2", "C3"}, 1, {}));
  col->addWidget(new ModelListItem({}, 1, "taxDetails", true, std::nullopt, {}));
  // Takes the height left over from the fixed window size, so the rows are not spread apart.
  col->addStretch(1);
  request.resize(420, 580);
  request.show();
  // Lets the pending layout and show events run before the picture is taken; each picture below
  // does the same.
  QApplication::processEvents();
  save(request, out + "/console_editors_request.png");

  const QString rsp = QStringLiteral("Transaction_Response_DoCreditResponse-");
  QWidget response;
  response.setStyleSheet(QStringLiteral("background:white;"));
  auto* rcol = new QVBoxLayout(&response);
  rcol->setSpacing(0);
  // The same menu row as in the request, but with no choices.
  rcol->addWidget(new MenuItemView({rsp + "transactionType", "TransactionTransactionType.Sale", "transactionType", {}, 1, 2}, {}));
  rcol->addWidget(new InputItem({rsp + "responseMessage", 1, "responseMessage", "OK", false, std::nullopt, 2, ""}, {}));
  rcol->addWidget(new BoolenItem({false, 2, 1, "partialApproval"}, {}));
  rcol->addWidget(new GroupItem({rsp + "hostInformation", true, "hostInformation", 1, 2, std::nullopt}, {}));
  rcol->addWidget(new InputItem({rsp + "hostInformation_hostResponseCode", 2, "hostResponseCode", "000", false, std::nullopt, 2, ""}, {}));
  // Mode 2 lists the three texts over 3 * 30 = 90 pixels instead of counting them.
  rcol->addWidget(new StringListItem(1, "additionalInfo", {"A1", "B2", "C3"}, 2, {}));
  // The bracketed codes are ordinary characters of the string, not control bytes.
  rcol->addWidget(new DisplayTextField(QStringLiteral("[02]0[1c]T01[1c]1.59[1c]000000[1c]OK[03]")));
  rcol->addStretch(1);
  response.resize(420, 470);
  response.show();
  QApplication::processEvents();
  save(response, out + "/console_editors_response.png");

  // Parent of the dialogs below, so it is shown first and stays open until the end.
  QWidget screen;
  screen.resize(480, 800);
  screen.show();
  std::vector<FieldValue> choices;
  // Numbered from one: Type1 to Type20.
  for (int i = 0; i < 20; ++i) choices.emplace_back("TransactionTransactionType.Type" + std::to_string(i + 1));
  auto* menu = new ShowMenuWidget(choices, QStringLiteral("transactionType"), {}, &screen);
  menu->show();
  QApplication::processEvents();
  save(*menu, out + "/console_choice_dialog.png");
  menu->close();

  // Two tax rows, the second folded, and the first row's dialog.
  const Table table = TransactionReqData::doCreditData();
  // Stays empty if no entry of the table has the id looked for below; if several had it, the last
  // would win.
  FieldList rowTemplate;
  for (const EntryPtr& e : table)
    if (e->kID() == "Transaction_Request_DoCreditRequest-commercialInformation_taxDetails")
      rowTemplate = *(*e)["kValue"].get<FieldList>();
  FieldList rows;
  for (const char* amount : {"1.50", "0.75"}) {
    // A new row is made for each amount. The amount is set through the entry pointer, so rows that
    // shared an entry would both show the last one, 0.75.
    FieldList row = newModelListRow(rowTemplate);
    // The cells are const, but each holds a pointer to its entry, so the entry can still be
    // changed.
    for (const FieldValue& cell : row)
      if ((*cell.get<EntryPtr>())->name() == "taxAmount") (*cell.get<EntryPtr>())->set("kValue", std::string(amount));
    rows.emplace_back(row);
  }
  ModelListPages* page = ModelListPageView::show(&screen, QStringLiteral("taxDetails"), rowTemplate, rows, true, {});
  // Rows count from zero: 1 is the row with 0.75.
  page->setCollapsed(1, true);
  page->show();
  QApplication::processEvents();
  save(*page, out + "/console_model_list_page.png");
  // Opened only after the page has been saved, and on row 0, the one with 1.50.
  ModelListItemAddDialog* dialog = page->openRow(0);
  dialog->show();
  QApplication::processEvents();
  save(*dialog, out + "/console_model_list_row_dialog.png");
  // The exit status tells a calling script whether every picture was written.
  return failures == 0 ? 0 : 1;
}
