// The customer page over the real gateway: the list's pages, sort and search as shown,
// the inspector's edits, delete and add, and the loyalty settings sheet.
#include "app/apps/admin/customer/customer_admin_page.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/customer/customer_inspector.h"
#include "app/apps/admin/customer/customer_list_model.h"
#include "app/apps/admin/customer/customer_list_pane.h"
#include "app/apps/admin/customer/customer_settings_sheet.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/customer_service.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using events_test::harness;

// Runs the page against a real store in the database. A test seeds rows by SQL and then calls
// open(), which fills the settings document and hosts the page. The small helpers read what the
// page shows, while stored() reads the table, so a test can tell the screen from what was really
// written.
class CustomerPage : public events_test::BackendTest {
 protected:
  // The order is fixed: the store is created for the member, and the service needs both the
  // store's id and the member's client.
  void SetUp() override {
    member = std::make_unique<events_test::Member>(events_test::signIn("cu-page"));
    storeId = events_test::createStore({member.get()});
    service = std::make_unique<CustomerService>(storeId, *member->client);
  }

  // Row n gets phone 555-(1000 + n), n * 10 points and a visit n days after a fixed start. Odd
  // rows have the source "manual", the others null. So seed(23) gives 555-1000 to 555-1022, 0 to
  // 220 points and 11 manual rows.
  void seed(int count) {
    harness().query(
        "INSERT INTO app_public.customer_tb (store_id, phone, name, point, source, last_visit) "
        "SELECT $1::uuid, '555-' || (1000 + n), 'Guest ' || n, n * 10, CASE WHEN n % 2 = 1 THEN 'manual' END, "
        "timestamptz '2024-05-01 12:00Z' + make_interval(days => n) FROM generate_series(0, $2::int - 1) n",
        {storeId, QString::number(count)});
  }

  // Call it after seeding, as it loads the records once. The settings go into the document before
  // the page is built, because the page hydrates its editor in the constructor.
  CustomerAdminPage& open(Json settings = Json::object()) {
    f.setData(f.context->documents().customer(), std::move(settings));
    AdminPageContext context = f.pageContext();
    // The coupons are left null, so the settings sheet has only "None" to offer.
    CustomerAdminPageDeps deps;
    deps.shell = context.shell;
    deps.customers = service.get();
    deps.settings = &f.context->documents().customer();
    deps.sync = f.sync.get();
    // Records each question and answers at once, where the default would block the test in a modal
    // box.
    deps.confirm = [this](QWidget*, const QString& title, const QString& text) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    };
    // Reads newCustomer when called, so a test can set it after open(). While it is empty, the
    // hook acts like a dismissed dialog.
    deps.askNewCustomer = [this](QWidget*, const Json&) { return newCustomer; };
    page = new CustomerAdminPage(std::move(deps));
    f.host(page, QSize(1400, 800));
    // Waiting here means the rows are already in the list when open() returns.
    QCoro::waitFor(page->_loadCustomers());
    return *page;
  }

  customer::CustomerListPane& pane() { return *page->listPane(); }
  customer::CustomerInspector& inspector() { return *page->inspector(); }
  QString label() { return pane().pageLabel()->text(); }
  // The row counts within the visible page, not within the whole list.
  QString cell(int row, int column) {
    return pane().model()->data(pane().model()->index(row, column)).toString();
  }
  // Sends key events over a full selection, so the field reacts as it does to a user. An empty
  // text sends no keys, hence the explicit clear().
  void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    if (text.isEmpty()) field->clear();
  }
  // Goes past the service straight to the table. A null result means that the store has no
  // customer with this phone.
  Json stored(const char* phone) {
    const Json rows = harness().query(
        "SELECT name, point FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = $2", {storeId, phone});
    return rows.is_array() && !rows.empty() ? rows.at(0) : Json(nullptr);
  }

  AdminPageFixture f;
  // Declared before the service, which works through this member's client: members are destroyed
  // in reverse order, so the service goes first.
  std::unique_ptr<events_test::Member> member;
  QString storeId;
  std::unique_ptr<CustomerService> service;
  CustomerAdminPage* page = nullptr;  // owned by the store frame
  QStringList asked;
  bool answer = true;
  std::optional<Json> newCustomer;
};

TEST_F(CustomerPage, PagesSortAndSearchAsTheListShowsThem) {
  seed(23);
  open();
  QAbstractItemModelTester tester(pane().model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  EXPECT_EQ(pane().model()->data(pane().model()->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight,
            Qt::AlignRight)
      << "numbers are right-aligned";
  EXPECT_EQ(pane().model()->headerData(3, Qt::Horizontal).toString(), f.shell->localizations().text(QStringLiteral("customer_point")))
      << "no arrow before the first sort";
  // 23 rows at ten a page fill two pages and part of a third.
  EXPECT_EQ(label(), "1 / 3");
  EXPECT_FALSE(pane().previous()->isEnabled());
  EXPECT_EQ(cell(0, 0), "555-1022") << "the latest visit first";
  pane().next()->click();
  pane().next()->click();
  EXPECT_EQ(label(), "3 / 3");
  // Two full pages take 20 of the 23 rows.
  EXPECT_EQ(pane().model()->rowCount(), 3);
  EXPECT_FALSE(pane().next()->isEnabled());
  // The signal is emitted by hand, because a combo box sends activated only for a user's choice
  // and not when code changes the index.
  pane().pageSizes()->activated(pane().pageSizes()->findData(25));
  EXPECT_EQ(label(), "1 / 1");
  EXPECT_EQ(pane().model()->rowCount(), 23);

  pane().pageSizes()->activated(pane().pageSizes()->findData(10));
  pane().next()->click();
  pane().next()->click();
  // Typed while the third page is open: the four matches fit on one page, so the list must come
  // back from a page that no longer exists. The lower-case text also has to find "Guest".
  QTest::keyClicks(pane().search(), "guest 2");  // 2, 20, 21, 22
  EXPECT_EQ(label(), "1 / 1");
  EXPECT_EQ(pane().model()->rowCount(), 4);
  pane().search()->clear();

  // Stands in for a click on the points heading. Row 22 has the most points, 22 * 10 = 220.
  emit pane().table()->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(cell(0, 3), "220") << "the first click sorts the most points first";
  EXPECT_TRUE(pane().model()->headerData(3, Qt::Horizontal).toString().endsWith(QStringLiteral("▼")));
  // The second click on the same column reverses the order, which brings row 0 with its 0 points
  // to the top.
  emit pane().table()->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(cell(0, 3), "0");

  // Upper case must find the source "manual", which the 11 odd rows have; at ten a page they need
  // two pages.
  QTest::keyClicks(pane().search(), "MANUAL");
  EXPECT_EQ(label(), "1 / 2") << "11 entered on this page";
  pane().search()->clear();
  QTest::keyClicks(pane().search(), "2024-05");
  EXPECT_EQ(label(), "1 / 3") << "visits of May, from the 1st to the 23rd";
  pane().search()->clear();
  // One visit falls on each day, so a full date leaves a single row.
  QTest::keyClicks(pane().search(), "2024-05-23");
  EXPECT_EQ(pane().model()->rowCount(), 1);
}

TEST_F(CustomerPage, TheBalanceFollowsThePointToDollarTextAsItReads) {
  seed(16);  // 555-1015 has 150 points
  // At 20 points to the dollar, 150 points are worth 7.50.
  open(Json{{"point2dollar", "20"}});
  QTest::keyClicks(pane().search(), "555-1015");
  EXPECT_EQ(cell(0, 6), "7.50");
  customer::CustomerSettingsSheet* sheet = page->openSettingsSheet();
  // Nothing is saved in this test: the list follows because the sheet edits the page's own
  // settings and reports each change.
  type(sheet->field("point2dollar"), "12.5");
  EXPECT_EQ(cell(0, 6), "15.00") << "an unsaved edit counts; no integer means 10";
  // Zero is a whole number, so the default of 10 does not step in. Points cannot be divided by it,
  // and a dash takes the place of an amount.
  type(sheet->field("point2dollar"), "0");
  EXPECT_EQ(cell(0, 6), QStringLiteral("—"));
  sheet->reject();
}

TEST_F(CustomerPage, TheInspectorEditsUpdatesAndDeletesTheSelectedCustomer) {
  harness().query("INSERT INTO app_public.customer_tb (store_id, phone, name, point) VALUES "
                  "($1::uuid, '555-0100', 'Ann', 150)",
                  {storeId});
  // The settings are empty, so the rate is the default 10 and Ann's 150 points read 15.00.
  open();
  emit pane().table()->clicked(pane().model()->index(0, 0));
  ASSERT_TRUE(page->selected().has_value());
  // The phone is the key that update and delete use, so it cannot be edited here.
  EXPECT_TRUE(inspector().field("phone")->isReadOnly());
  EXPECT_EQ(inspector().balance()->text(), "15.00");
  EXPECT_FALSE(inspector().updateButton()->isEnabled());

  type(inspector().field("name"), "Bea");
  EXPECT_TRUE(inspector().updateButton()->isEnabled());
  EXPECT_TRUE(inspector().restore("name")->isVisibleTo(&inspector()));
  type(inspector().field("name"), "Ann");
  EXPECT_FALSE(inspector().updateButton()->isEnabled()) << "the old name typed back";
  EXPECT_FALSE(inspector().restore("name")->isVisibleTo(&inspector()));

  // The live balance counts an unreadable text as 0, which is why such a text must not reach the
  // table.
  type(inspector().field("point"), "15a");
  EXPECT_EQ(inspector().balance()->text(), "0.00");
  // A count that is no whole number is not written as 0 over the balance.
  for (const char* typed : {"12.5", "1,500"}) {
    type(inspector().field("point"), typed);
    // The name is changed as well, to show that a good edit is not written by itself while a count
    // is unreadable: the table still says "Ann".
    type(inspector().field("name"), "Bea");
    QCoro::waitFor(page->_onUpdate());
    EXPECT_EQ(page->lastSnack(), "Failed to update customer") << typed;
    EXPECT_EQ(stored("555-0100"), (Json{{"name", "Ann"}, {"point", 150}})) << typed;
    EXPECT_EQ(inspector().field("point")->text(), typed) << "the edit stays to be put right";
  }
  // The name field still holds "Bea" from the loop, so this one update writes both values.
  type(inspector().field("point"), "1500");
  QCoro::waitFor(page->_onUpdate());
  EXPECT_EQ(page->lastSnack(), "Customer updated successfully");
  EXPECT_EQ(stored("555-0100"), (Json{{"name", "Bea"}, {"point", 1500}}));
  // The saved form is now the baseline, so neither field differs from it any longer.
  EXPECT_FALSE(inspector().restore("point")->isVisibleTo(&inspector()));
  EXPECT_FALSE(inspector().restore("name")->isVisibleTo(&inspector()));

  answer = false;
  QCoro::waitFor(page->_confirmDeleteCustomer());
  // One entry, so the failed updates before it asked nothing.
  EXPECT_EQ(asked, QStringList{"Delete Customer: Are you sure you want to delete '555-0100'?"});
  EXPECT_FALSE(stored("555-0100").is_null()) << "answered no";
  answer = true;
  QCoro::waitFor(page->_confirmDeleteCustomer());
  EXPECT_TRUE(stored("555-0100").is_null());
  EXPECT_EQ(page->lastSnack(), "Customer '555-0100' deleted");
  // A deletion empties the list and also drops the selection, so the inspector is left without a
  // customer.
  EXPECT_EQ(pane().model()->rowCount(), 0);
  EXPECT_FALSE(page->selected().has_value());
}

TEST_F(CustomerPage, AddNeedsAPhoneAndATakenPhoneFails) {
  open();
  QStringList snacks;
  // The dialog is driven through _onSave() without exec(), so no modal loop runs. It gets an empty
  // object and must supply the zeros of its number fields itself.
  customer::_AddCustomerDialog dialog(f.shell->localizations(), Json::object(),
                                      [&](const QString& text) { snacks << text; });
  EXPECT_EQ(dialog.field("point")->text(), "0");
  EXPECT_EQ(dialog.field("spending")->text(), "0.0");
  // Spaces alone count as no phone: the dialog reports the missing field and is not accepted.
  dialog.field("phone")->setText("   ");
  dialog._onSave();
  EXPECT_EQ(snacks, QStringList{f.shell->localizations().text(QStringLiteral("customer_phone_label")) + " is required"});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  // The spaces around this phone must be gone by the time the list shows it, as the check of the
  // first cell confirms.
  dialog.field("phone")->setText(" 555-0101 ");
  dialog._onSave();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // newCustomer keeps this form, so the second _onAdd() sends the same phone again and is refused.
  newCustomer = dialog.form();
  QCoro::waitFor(page->_onAdd());
  EXPECT_EQ(page->lastSnack(), "Customer added successfully");
  ASSERT_EQ(pane().model()->rowCount(), 1);
  EXPECT_EQ(cell(0, 0), "555-0101");
  QCoro::waitFor(page->_onAdd());
  EXPECT_EQ(page->lastSnack(), "Failed to add customer");
  // _onAdd() sets the source itself, and the search covers it. One row also shows that the refused
  // add left no second customer.
  QTest::keyClicks(pane().search(), "manual");
  EXPECT_EQ(pane().model()->rowCount(), 1) << "entered here: source manual";
}

TEST_F(CustomerPage, TheSheetShowsTheReadersRatesAndKeepsDismissedEdits) {
  open(Json::object());
  customer::CustomerSettingsSheet* sheet = page->openSettingsSheet();
  QStringList shown;
  // The document has no rates yet, so each field shows the default that applies. The restore
  // buttons are visible because these texts are not in the document.
  for (const char* key : {"dollar2point", "point2dollar", "ticket2point", "click2point", "frequency"}) {
    shown << sheet->field(key)->text();
    EXPECT_TRUE(sheet->restore(key)->isVisibleTo(sheet)) << key;
  }
  EXPECT_EQ(shown, (QStringList{"0", "10", "10", "10", "1"}));
  // Differing from the document is not enough: the button waits for an edit made while this sheet
  // is open.
  EXPECT_FALSE(sheet->updateButton()->isEnabled());

  sheet->toggle("auto_count_visit")->click();
  EXPECT_TRUE(sheet->updateButton()->isEnabled());
  // Rejecting closes the sheet without a save, but the switched toggle stays in the page's editor.
  sheet->reject();
  settleAdminPage();
  sheet = page->openSettingsSheet();
  EXPECT_TRUE(sheet->toggle("auto_count_visit")->isChecked()) << "a dismissed sheet keeps its edits";
  EXPECT_TRUE(sheet->restore("auto_count_visit")->isVisibleTo(sheet));
  EXPECT_FALSE(sheet->updateButton()->isEnabled()) << "nothing edited in this opening";

  // The spaces test trimming: the document must hold "2".
  type(sheet->field("frequency"), " 2 ");
  sheet->updateButton()->click();
  settleAdminPage();
  const Json data = f.context->documents().customer().curr({"data"});
  // The whole object is compared, because a save writes the untouched fields too. Rates are stored
  // as texts, with the defaults that were shown written out, and a missing coupon is stored as
  // null.
  EXPECT_EQ(data, Json::parse(R"({"dollar2point":"0","auto_count_point":false,"auto_count_visit":true,
      "auto_count_spending":false,"point2dollar":"10","click2point":"10","ticket2point":"10","frequency":"2",
      "sms":false,"redemption_coupon":null})"));
  EXPECT_EQ(page->lastSnack(), "Customer settings saved");
  // The dirty mark is set in the success callback of the save, so it also proves that the write
  // went through.
  EXPECT_EQ(f.sync->getStatus("customer"), SyncStatus::dirty);

  // What the save stored is what the readers use.
  CustomerService readers(storeId, *f.context, *member->client);
  EXPECT_EQ(readers.pointsPerDollar(), 10);
}

TEST_F(CustomerPage, TheSheetStoresTrimmedTextsAndKeepsACouponItCannotOffer) {
  // Starts with a key that the editor does not carry and a coupon that the picker cannot list.
  // Saving drops the first and must keep the second.
  open(Json{{"point2dollar", "20"}, {"legacy", true},
            {"redemption_coupon", {{"id", "c-gone"}, {"code", "OLD"}, {"name", "Old"}}}});
  customer::CustomerSettingsSheet* sheet = page->openSettingsSheet();
  EXPECT_EQ(sheet->couponPicker()->currentIndex(), 0) << "a coupon not in the list shows None";
  EXPECT_EQ(sheet->couponPicker()->currentText(), "None");
  EXPECT_FALSE(sheet->restore("redemption_coupon")->isVisibleTo(sheet)) << "and is not changed";
  // The sheet trims a rate but does not refuse it: "2.5" is stored as typed, and it is the reader
  // that falls back to 10.
  type(sheet->field("point2dollar"), "2.5");
  type(sheet->field("ticket2point"), " 12 ");
  sheet->updateButton()->click();
  settleAdminPage();
  const Json data = f.context->documents().customer().curr({"data"});
  EXPECT_EQ(data["point2dollar"], "2.5");
  EXPECT_EQ(data["ticket2point"], "12");
  EXPECT_EQ(data["redemption_coupon"]["id"], "c-gone") << "kept until another choice";
  // A save replaces all of "data" and does not merge into it, so the unknown key disappears.
  EXPECT_FALSE(data.contains("legacy"));
  CustomerService readers(storeId, *f.context, *member->client);
  EXPECT_EQ(readers.pointsPerDollar(), 10) << "2.5 is no whole number: the default";
}

TEST_F(CustomerPage, TheCatalogueTextsFollowTheStoresLanguage) {
  open();
  // Taken before the switch, so the last check can show that the heading really changed and was
  // not Japanese from the start.
  const QString english = pane().model()->headerData(3, Qt::Horizontal).toString();
  f.look.setLocale(QLocale(QLocale::Japanese));
  settleAdminPage();
  EXPECT_EQ(pane().model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("ポイント"));
  EXPECT_EQ(inspector().updateButton()->text(), QStringLiteral("更新"));
  EXPECT_NE(english, QStringLiteral("ポイント"));
}

TEST_F(CustomerPage, ImportAndExportOnlySayTheyAreNotThereYet) {
  open();
  page->findChild<QPushButton*>("customerImport")->click();
  EXPECT_EQ(page->lastSnack(), "TODO: import customers");
  page->findChild<QPushButton*>("customerExport")->click();
  EXPECT_EQ(page->lastSnack(), "TODO: export customers");
  // A store without customers still counts as one page, so the label reads "1 / 1" and there is no
  // next page to go to.
  EXPECT_EQ(label(), "1 / 1");
  EXPECT_FALSE(pane().next()->isEnabled());
}

}  // namespace
}  // namespace kestrio
