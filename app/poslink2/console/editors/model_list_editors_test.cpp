// The model-list editors over the credit request table's tax details: adding a row
// from the template, leaving the page, the request built from it; folding and
// deleting rows; the read-only form; the row dialog's kinds.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/editors/model_list_editors.h"
#include "app/poslink2/console/test/bound_toasts.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

// The kID under which SetUp looks for the entry in the credit request table.
const char* kTaxDetails = "Transaction_Request_DoCreditRequest-commercialInformation_taxDetails";

class ModelLists : public ::testing::Test {
 protected:
  // The 480 by 800 size matters: pages take over the window's size, and the dialog height checked
  // below is derived from it.
  void SetUp() override {
    screen.resize(480, 800);
    screen.show();
    for (const EntryPtr& e : table)
      if (e->kID() == kTaxDetails) taxDetails = e.get();
    ASSERT_NE(taxDetails, nullptr);
  }
  FieldList rowTemplate() const { return *(*taxDetails)["kValue"].get<FieldList>(); }
  // Stores the handed-back rows under "data" of the table's own entry, so that a request built
  // from the table afterwards can pick them up.
  ModelListItem* summary(bool editable) {
    return new ModelListItem(rowTemplate(), 2, "taxDetails", editable, std::nullopt,
                             [this](const FieldList& rows) { taxDetails->set("data", rows); }, &screen);
  }
  // Opens the add dialog, types the amount and confirms.
  void addRow(ModelListPages* page, const char* amount) {
    ModelListItemAddDialog* dialog = page->addAction();
    ModelListItemAddTextView* field = dialog->textEntry("taxAmount");
    ASSERT_NE(field, nullptr);
    // Real key events are needed, as the field reports only what the user types; setText would
    // leave the entry unchanged.
    QTest::keyClicks(field->field(), amount);
    dialog->findChild<QPushButton*>("admconfirm")->click();
  }

  QWidget screen;
  testing::BoundToasts toasts{&screen};
  Table table = TransactionReqData::doCreditData();
  Entry* taxDetails = nullptr;
};

TEST_F(ModelLists, AddedTaxRowReachesTheRequest) {
  ModelListItem* item = summary(true);
  EXPECT_EQ(item->countText(), "item count: 0");
  ModelListPages* page = item->open();
  const FieldList fresh = newModelListRow(rowTemplate());
  ASSERT_FALSE(fresh.empty());
  ModelListItemAddDialog* shown = page->addAction();
  EXPECT_EQ(shown->titleText(), "Add");
  // The page is 800 high like the screen, and the dialog is 200 less.
  EXPECT_EQ(shown->height(), 600);
  // A cancelled dialog must leave the list empty.
  shown->findChild<QPushButton*>("admcancel")->click();
  EXPECT_TRUE(page->rowTitles().isEmpty());

  addRow(page, "1.50");
  // Titles count from 1, so position 0 is shown as 1.
  EXPECT_EQ(page->rowTitles(), QStringList{"taxDetails -  1"});
  EXPECT_FALSE(page->findChildren<QWidget*>("modelRowValue").isEmpty());
  // Leaving the page is what triggers the callback; before this the summary still counts 0 and the
  // table has no new row.
  page->findChild<QPushButton*>("admback")->click();
  EXPECT_EQ(item->countText(), "item count: 1");
  ASSERT_EQ((*taxDetails)["data"].get<FieldList>()->size(), 1u);

  const auto request = TransactionReqData::formDoCreditRequest(table);
  ASSERT_TRUE(request.commercialInformation && request.commercialInformation->taxDetails);
  ASSERT_EQ(request.commercialInformation->taxDetails->size(), 1u);
  const auto& tax = request.commercialInformation->taxDetails->front();
  ASSERT_TRUE(tax.has_value());
  EXPECT_EQ(tax->taxAmount, "1.50");
}

// Follows a folded position through a delete and an add, and checks that reject() reports the rows
// just as the back button does.
TEST_F(ModelLists, DeletingKeepsTheFoldedPositionsAndAPlatformBackStillStores) {
  std::vector<size_t> stored;
  ModelListPages* page = ModelListPageView::show(&screen, "taxDetails", rowTemplate(), {}, true,
                                                 [&](const FieldList& rows) { stored.push_back(rows.size()); });
  addRow(page, "1.00");
  addRow(page, "2.00");
  // Folds the second row, the one with 2.00.
  page->setCollapsed(1, true);
  page->dismiss(0);
  // The redraw after a dismissal is queued, so the titles are right only once the events have run.
  QCoreApplication::processEvents();
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  EXPECT_EQ(ToastUtil::shownToast()->text(), "taxDetails -  1 dismissed");
  // The row with 2.00 has moved up to position 0 and takes the title with 1. It is drawn expanded,
  // since the fold stays with position 1.
  EXPECT_EQ(page->rowTitles(), QStringList{"taxDetails -  1"});
  EXPECT_EQ(page->collapsed(), QList<int>{1});
  const auto oneRowOfValues = page->findChildren<QWidget*>("modelRowValue").size();
  EXPECT_GT(oneRowOfValues, 0);  // position 0 is expanded
  // The new row lands at position 1, which is still marked as folded, so the number of value
  // fields does not grow.
  addRow(page, "3.00");
  EXPECT_EQ(page->rowTitles().size(), 2);
  EXPECT_EQ(page->findChildren<QWidget*>("modelRowValue").size(), oneRowOfValues);  // position 1 starts folded
  page->reject();
  // One callback with two rows: two were added, one deleted and one more added.
  EXPECT_EQ(stored, std::vector<size_t>{2});
}

TEST_F(ModelLists, ReadOnlyListShowsRowsInTheDialogOnly) {
  ModelListPages* editable = ModelListPageView::show(&screen, "taxDetails", rowTemplate(), {}, true, {});
  addRow(editable, "4.25");
  // Taken straight from the model, as this page has no callback and is not left.
  const FieldList rows = editable->model()->elements();

  ModelListPages* page = ModelListPageView::show(&screen, "taxDetails", rowTemplate(), rows, false, {});
  EXPECT_EQ(page->findChild<QPushButton*>("admadd"), nullptr);
  EXPECT_NE(page->findChild<QPushButton*>("scroll-r-u"), nullptr);
  // Must have no effect on a read-only list, so the title is still there after the events have
  // run.
  page->dismiss(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->rowTitles(), QStringList{"taxDetails -  1"});
  ModelListItemAddDialog* dialog = page->openRow(0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText(), "taxDetails -  1");
  EXPECT_EQ(dialog->findChild<QPushButton*>("admcancel"), nullptr);
  ModelListItemAddTextView* amount = dialog->textEntry("taxAmount");
  ASSERT_NE(amount, nullptr);
  EXPECT_TRUE(amount->field()->isReadOnly());
  EXPECT_EQ(amount->field()->text(), "4.25");
}

// Covers both texts of the fallback block: a type the dialog has no editor for, and an entry
// without a type.
TEST_F(ModelLists, RowDialogNamesKindsItCannotEdit) {
  FieldList row = {FieldValue(std::make_shared<Entry>(Entry{{"type", DataItemType::Boolen}, {"name", "flag"}})),
                   FieldValue(std::make_shared<Entry>(Entry{{"name", "loose"}}))};
  // On the stack although the dialog deletes itself on close; this works because the test never
  // closes it.
  ModelListItemAddDialog dialog(row, true, QString(), &screen);
  EXPECT_EQ(dialog.notImplementedTexts(),
            (QStringList{"Type DataItemType.Boolen is not implemented", "Name loose has no type"}));
}

// The entries differ in one point each: "odometer" matches the group by kID and level, "driver"
// matches by kID but has no level, and "other" has the level but not the kID.
TEST_F(ModelLists, RowDialogFoldsAGroupOverItsDeeperEntries) {
  auto cell = [](Entry e) { return FieldValue(std::make_shared<Entry>(std::move(e))); };
  FieldList row = {cell({{"type", DataItemType::Group}, {"kID", "fleet"}, {"name", "fleet"}, {"level", 1}}),
                   cell({{"type", DataItemType::CellInput}, {"kID", "fleet_odometer"}, {"name", "odometer"}, {"level", 2}}),
                   cell({{"type", DataItemType::CellInput}, {"kID", "fleet_driver"}, {"name", "driver"}}),
                   cell({{"type", DataItemType::CellInput}, {"kID", "other"}, {"name", "other"}, {"level", 2}})};
  ModelListItemAddDialog dialog(row, true, QString(), &screen);
  auto hidden = [&](const char* name) {
    // Looked up anew each time, because every fold replaces the views and an old pointer would
    // dangle.
    ModelListItemAddTextView* view = dialog.textEntry(QString::fromLatin1(name));
    return view == nullptr || view->isHidden();
  };
  auto tapGroup = [&] {
    QTest::mouseClick(dialog.findChild<GroupItem*>(), Qt::LeftButton, {}, QPoint(5, 25));
    // Runs the queued redraw, without which the old views would still be showing.
    QCoreApplication::processEvents();
  };
  EXPECT_FALSE(hidden("odometer"));
  tapGroup();  // no open flag yet: it closes
  EXPECT_TRUE(hidden("odometer"));
  EXPECT_FALSE(hidden("driver"));  // no level: left alone
  EXPECT_FALSE(hidden("other"));
  tapGroup();
  EXPECT_FALSE(hidden("odometer"));
}

}  // namespace
}  // namespace kestrio::poslink
