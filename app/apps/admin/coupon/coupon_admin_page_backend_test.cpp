// The coupon page and its editor over the real gateway: the table's pages, search and
// sort, the detail panel and its history, delete, the editor's saves, and the backend's
// redeemed count.
#include "app/apps/admin/coupon/coupon_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/coupon_service.h"
#include "app/shell/store_shell.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using events_test::harness;

std::string couponPageField(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows.at(0).contains(key)) return "<none>";
  const Json& v = rows.at(0).at(key);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Fixture for the tests below: a signed-in member, that member's store, a second store in the same
// organisation and a CouponService working as the member. The harness writes straight to the
// database, so tests that seed or change rows after open() call loadCoupons() again before they
// look at the page.
class CouponPage : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("co-page"));
    storeId = events_test::createStore({member.get()});
    // The organisation comes with the created store and is read back here, because the service and
    // the seeded rows need both ids.
    orgId = QString::fromStdString(couponPageField(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
    // A second store under the same organisation, used for org-wide coupons and for codes already
    // taken elsewhere.
    otherStore = QString::fromStdString(couponPageField(
        harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Other') RETURNING id::text",
                        {orgId}),
        "id"));
    service = std::make_unique<CouponService>(orgId, storeId, *member->client);
  }
  // The time zone is process-wide state that AChosenDayIsThatDayOnEveryStation changes. Resetting
  // it here also covers a test that stops early on a failed assertion, so later tests do not
  // inherit the zone.
  void TearDown() override {
    qunsetenv("TZ");
    tzset();
  }

  // `age` minutes old; `extra` is SQL column = value pairs after the basic ones.
  QString seed(const QString& code, const QString& name, const char* type, const char* value, int age = 0,
               const QString& store = {}) {
    // An empty store means the fixture's own store. The age moves created_at into the past, which
    // lets a test fix the row order: the unsorted table lists the newest coupon first.
    return QString::fromStdString(couponPageField(
        harness().query("INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, value, created_at) "
                        "VALUES ($1::uuid, $2::uuid, $3, $4, $5, $6::numeric, now() - make_interval(mins => $7::int)) "
                        "RETURNING id::text",
                        {orgId, store.isEmpty() ? storeId : store, code, name, type, value, QString::number(age)}),
        "id"));
  }
  // The assignments are SQL text placed in the statement as they stand, so string values in them
  // carry their own quotes. Only the id is bound as a parameter.
  void set(const QString& id, const QString& assignments) {
    harness().query("UPDATE app_public.coupon_tb SET " + assignments + " WHERE id = $1::uuid", {id});
  }
  // An empty phone is stored as NULL. Only the redemption row is inserted here; the coupon's
  // redeemed_count is left to the backend, whose result the tests read.
  void redeem(const QString& couponId, const char* phone, const char* amount, int age, bool voided = false) {
    harness().query(
        "INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone, "
        "discount_amount, voided, created_at) VALUES ($1::uuid, $2::uuid, $3::uuid, gen_random_uuid()::text, "
        "NULLIF($4, ''), $5::numeric, $6::boolean, now() - make_interval(mins => $7::int))",
        {orgId, couponId, storeId, phone, amount, voided ? "true" : "false", QString::number(age)});
  }
  // A missing coupon or a NULL value gives text that is no number, so std::stod throws and the
  // test fails instead of comparing against a made-up zero.
  double storedValue(const QString& code) { return std::stod(couponPageField(stored(code), "value")); }
  // Looks the code up exactly, case included, over the whole organisation and not just this store.
  // The numeric value is cast to float8 so that it compares as a plain number.
  Json stored(const QString& code) {
    return harness().query(
        "SELECT id::text, code, name, type, scope, value::float8 AS value, data, max_redemptions, expires_at::text, "
        "active, org_wide, image_url, redeemed_count FROM app_public.coupon_tb WHERE org_id = $1::uuid AND code = $2",
        {orgId, code});
  }

  // Builds the page on whichever service is current, shows it, then loads the coupons and lets
  // pending work finish, so the table is filled on return. The callbacks read answer, day and
  // pictures when they are called, so a test may change these after opening the page.
  CouponAdminPage& open() {
    CouponAdminPageDeps deps;
    deps.shell = f.shell.get();
    deps.coupons = service.get();
    deps.storeId = storeId;
    deps.confirm = [this](QWidget*, const QString& title, const QString& text) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    };
    deps.editor.menu = &f.context->documents().menu();
    // Stands in for the calendar: it notes the day it would open on and its two limits, then
    // returns whatever the test has put in day.
    deps.editor.pickDay = [this](QWidget*, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
      calendar = {initial, first, last};
      co_return day;
    };
    // Without a picker the callback stays empty, and the editor is then expected to disable its
    // image button.
    if (withPicker) {
      deps.editor.pickImages = [this](QWidget*, bool multi, const QString& store) -> QCoro::Task<std::optional<QStringList>> {
        pickerAsked << (multi ? QStringLiteral("1 ") : QStringLiteral("0 ")) + store;
        co_return pictures;
      };
    }
    page = new CouponAdminPage(std::move(deps));
    // Keeps an editor from being shown modally, which would block the test in a nested event loop.
    page->openEditor = [](coupon::CouponEditorDialog*) {};
    f.host(page, QSize(1400, 800));
    QCoro::waitFor(service->loadCoupons());
    settleAdminPage();
    return *page;
  }
  // Gives the texts of the rows now drawn, which is one page of the table and not every coupon. It
  // needs a table item in each cell of the column, so it does not suit column 9, whose buttons are
  // a cell widget.
  std::vector<QString> column(int c) {
    std::vector<QString> out;
    QTableWidget* grid = page->tableWidget();
    for (int r = 0; r < grid->rowCount(); ++r) out.push_back(grid->item(r, c)->text());
    return out;
  }
  // Searches the current page only, so a coupon on another page also gives -1. Passing that on to
  // at() throws, since -1 turns into a huge index.
  int rowOf(const QString& code) {
    const auto codes = column(0);
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  }
  QString detail(const char* label) {
    for (const auto& [name, value] : page->detailLines())
      if (name == QLatin1String(label)) return value;
    return QStringLiteral("<none>");
  }
  coupon::CouponEditorDialog* editorFor(std::optional<Json> row) {
    // The page owns its editors.
    return page->makeEditor(std::move(row));
  }
  // Returns a copy of the row as the service last loaded it, or JSON null when the code is not
  // there. Tests reload first when the database has changed, otherwise the editor would start from
  // old values.
  Json rowOfService(const QString& code) {
    for (const Json& row : service->coupons())
      if (coupon::rowText(row, "code") == code) return row;
    return nullptr;
  }

  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  std::unique_ptr<events_test::Member> clerk;  // this store's only
  QString storeId, otherStore, orgId;
  // Declared after member and clerk so that it is destroyed before them: it is built on the client
  // of one of the two.
  std::unique_ptr<CouponService> service;
  CouponAdminPage* page = nullptr;
  QStringList asked;
  bool answer = true;
  bool withPicker = true;
  QStringList pickerAsked;
  std::optional<QStringList> pictures;
  std::optional<QDate> day;
  // The initial, first and last day passed to the calendar, in that order.
  std::array<QDate, 3> calendar;
};

// Ten coupons fill exactly one page, so the pager must stay hidden; the next two make twelve and
// bring up a second page.
TEST_F(CouponPage, PagerSearchAndSortAsShown) {
  for (int i = 0; i < 10; ++i) seed(QStringLiteral("P%1").arg(i), QStringLiteral("Plain %1").arg(i), "dollar", "1", i);
  open();
  EXPECT_EQ(page->tableWidget()->rowCount(), 10);
  EXPECT_TRUE(page->pager()->isHidden());

  seed(QStringLiteral("SAVE10"), QStringLiteral("Ten off"), "dollar", "10", 20);
  seed(QStringLiteral("b-low"), QStringLiteral("Big Save"), "percent", "12.5", 21);
  QCoro::waitFor(service->loadCoupons());
  settleAdminPage();
  EXPECT_FALSE(page->pager()->isHidden());
  EXPECT_EQ(page->pageLabel()->text(), "1 / 2");
  EXPECT_FALSE(page->previousButton()->isEnabled());
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->pageLabel()->text(), "2 / 2");
  EXPECT_FALSE(page->nextButton()->isEnabled());

  // The search ignores case and looks at both code and name: "save" finds SAVE10 by its code and
  // b-low by its name "Big Save". It starts from page 2, yet both hits show, so the old page
  // number must not carry over to the shorter list.
  QTest::keyClicks(page->searchField(), QStringLiteral("save"));
  EXPECT_EQ(column(0), (std::vector<QString>{"SAVE10", "b-low"}));
  EXPECT_TRUE(page->pager()->isHidden());
  page->searchField()->clear();

  // The thirteenth coupon has neither a value nor the active flag, which gives the sorts on
  // columns 4 and 8 a clear first row.
  const QString noValue = seed(QStringLiteral("Zfree"), QStringLiteral("No value"), "free", "0", 30);
  set(noValue, QStringLiteral("value = NULL, active = false"));
  QCoro::waitFor(service->loadCoupons());
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  // Sorting returns to the first page. The first sort on a column is ascending and puts a missing
  // value before all numbers; sorting the same column again reverses it.
  page->_sort(4);
  EXPECT_EQ(page->pageLabel()->text(), "1 / 2");
  EXPECT_EQ(column(0).front(), "Zfree");
  page->_sort(4);
  EXPECT_EQ(column(0).front(), "b-low");  // 12.5 is the largest
  // The cell is rounded for display, 12.5 becoming 13%, while the sort compares stored numbers
  // without regard to type: 12.5 percent ranks above 10 dollars.
  EXPECT_EQ(column(4).front(), "13%");
  // Another column starts ascending again, although the last sort was descending.
  page->_sort(0);
  EXPECT_EQ(column(0).front(), "P0");
  // Codes sort by character value: P0 to P9 fill the first page, then S and Z come before the
  // lower-case b on the second.
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(column(0), (std::vector<QString>{"SAVE10", "Zfree", "b-low"}));  // upper case first
  // The active column in ascending order puts the one inactive coupon first.
  page->_sort(8);
  EXPECT_EQ(column(0).front(), "Zfree");
  set(seed(QStringLiteral("EXP"), QStringLiteral("Dated"), "dollar", "1", 40), QStringLiteral("expires_at = '2030-01-01Z'"));
  QCoro::waitFor(service->loadCoupons());
  // Coupons without an expiry come before dated ones in ascending order and show "-".
  page->_sort(7);
  EXPECT_NE(column(0).front(), "EXP");
  EXPECT_EQ(column(7).front(), "-");
}

// The ages 1 to 4 fix the row order as FIVE, LATTE, PTS, PCT, which the expected list for column 4
// relies on.
TEST_F(CouponPage, TextsDetailAndHistory) {
  const QString dollar = seed(QStringLiteral("FIVE"), QStringLiteral("Five off"), "dollar", "5", 1);
  set(dollar, QStringLiteral("max_redemptions = 10, scope = 'order', data = '{\"item_id\":\"i1\",\"item_name\":\"Latte\"}'"));
  const QString item = seed(QStringLiteral("LATTE"), QStringLiteral("Free latte"), "free", "4.5", 2);
  set(item, QStringLiteral("scope = 'item', data = '{\"item_id\":\"i1\",\"item_name\":\"Latte\"}', org_wide = true"));
  seed(QStringLiteral("PTS"), QStringLiteral("Points"), "points", "0", 3);
  seed(QStringLiteral("PCT"), QStringLiteral("Percent"), "percent", "12.5", 4);
  // Ages of 30, 10 and 20 minutes are inserted out of order on purpose: the history must list them
  // newest first, so the voided one stands on top.
  redeem(dollar, "5550101", "5", 30);
  redeem(dollar, "", "5", 10, true);
  redeem(dollar, "5550103", "5", 20);
  open();
  // Only dollar and percent coupons show a value. The free one shows "-" although 4.5 is stored
  // for it.
  EXPECT_EQ(column(4), (std::vector<QString>{"$5.00", "-", "-", "13%"}));
  // The table names the item held in data even for this coupon of order scope, while the detail
  // panel further down leaves the Item line out for it.
  EXPECT_EQ(column(5).at(rowOf("FIVE")), "Latte");
  EXPECT_EQ(column(6).at(rowOf("FIVE")), "2/10");  // the voided one does not count
  EXPECT_EQ(column(6).at(rowOf("LATTE")), "0");

  // The cells are drawn on the viewport, and visualItemRect gives viewport coordinates, so the
  // click has to go there and not to the table itself.
  QTest::mouseClick(page->tableWidget()->viewport(), Qt::LeftButton, {},
                    page->tableWidget()->visualItemRect(page->tableWidget()->item(rowOf("FIVE"), 1)).center());
  settleAdminPage();
  ASSERT_TRUE(page->selected());
  // The click starts the selection without a task to wait for. Selecting once more and awaiting it
  // makes sure the redemptions have arrived before the panel is checked.
  QCoro::waitFor(page->_selectCoupon(rowOfService("FIVE")));
  EXPECT_TRUE(page->detailPanel()->isVisible());
  EXPECT_EQ(detail("Used"), "2 / 10");
  EXPECT_EQ(detail("Item"), "<none>");
  EXPECT_EQ(detail("Stores"), "This store");
  QListWidget* history = page->historyList();
  // The history keeps the voided redemption and marks it, so it holds three entries while the used
  // count is 2.
  ASSERT_EQ(history->count(), 3);
  // The item's user data carries the line as text: the amount alone when no phone is stored,
  // otherwise the amount, two spaces and the phone.
  EXPECT_EQ(history->item(0)->data(Qt::UserRole).toString(), "$5.00");
  EXPECT_TRUE(history->itemWidget(history->item(0))->findChild<QLabel*>(QStringLiteral("couponVoided")));
  EXPECT_EQ(history->item(1)->data(Qt::UserRole).toString(), "$5.00  5550103");
  EXPECT_FALSE(history->itemWidget(history->item(1))->findChild<QLabel*>(QStringLiteral("couponVoided")));

  QCoro::waitFor(page->_selectCoupon(rowOfService("LATTE")));
  EXPECT_EQ(detail("Item"), "Latte");
  // With no maximum the panel adds "(unlimited)", where the table shows the bare count. A coupon
  // without redemptions hides the list.
  EXPECT_EQ(detail("Used"), "0 (unlimited)");
  EXPECT_EQ(detail("Stores"), "All stores");
  EXPECT_TRUE(page->historyList()->isHidden());
}

TEST_F(CouponPage, DeleteClosesThePanelOnlyForTheSelectedCoupon) {
  seed(QStringLiteral("KEEP"), QStringLiteral("Keep"), "dollar", "1", 1);
  seed(QStringLiteral("GONE"), QStringLiteral("Gone"), "dollar", "1", 2);
  seed(QStringLiteral("ALSO"), QStringLiteral("Also"), "dollar", "1", 3);
  open();
  QCoro::waitFor(page->_selectCoupon(rowOfService("KEEP")));
  // A "no" must leave the row in the database; the question is recorded all the same, with its
  // title and the coupon's code.
  answer = false;
  QCoro::waitFor(page->_deleteCoupon(rowOfService("GONE")));
  EXPECT_EQ(asked, QStringList{"Delete Coupon: Delete coupon \"GONE\"?"});
  EXPECT_EQ(stored("GONE").size(), 1u);
  answer = true;
  QCoro::waitFor(page->_deleteCoupon(rowOfService("GONE")));
  EXPECT_TRUE(stored("GONE").empty());
  // Deleting another coupon leaves the selection alone; deleting the selected one, as next, clears
  // it and hides the panel.
  EXPECT_TRUE(page->selected());
  QCoro::waitFor(page->_deleteCoupon(rowOfService("KEEP")));
  EXPECT_FALSE(page->selected());
  EXPECT_TRUE(page->detailPanel()->isHidden());
  EXPECT_EQ(column(0), std::vector<QString>{"ALSO"});
}

// A clerk of this store sees the organisation's coupon of another store, whose delete the
// backend refuses: the page says so and keeps its panel, the coupon still there.
TEST_F(CouponPage, ARefusedDeleteIsToldAndKeepsThePanel) {
  // The clerk is an ordinary member of the organisation and belongs to this store alone. The
  // coupon belongs to the other store and is visible here because it is org-wide.
  clerk = std::make_unique<events_test::Member>(events_test::signIn("co-clerk"));
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'member')",
                  {orgId, clerk->userId});
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {storeId, clerk->userId});
  const QString theirs = seed(QStringLiteral("ORGWIDE"), QStringLiteral("Theirs"), "dollar", "2", 1, otherStore);
  set(theirs, QStringLiteral("org_wide = true"));
  // The service is replaced before open(), because the page takes its pointer there and must work
  // with the clerk's rights.
  service = std::make_unique<CouponService>(orgId, storeId, *clerk->client);
  open();
  ASSERT_EQ(column(0), std::vector<QString>{"ORGWIDE"});
  EXPECT_EQ(page->tableWidget()->cellWidget(0, 9), nullptr) << "no Edit or Delete on a coupon the clerk may not change";
  QCoro::waitFor(page->_selectCoupon(rowOfService("ORGWIDE")));
  // Called directly because the row offers no Delete button. The default answer is yes, so the
  // request does reach the backend and the refusal comes from there.
  QCoro::waitFor(page->_deleteCoupon(rowOfService("ORGWIDE")));
  EXPECT_EQ(stored("ORGWIDE").size(), 1u);
  EXPECT_EQ(page->lastSnack(), QStringLiteral("Failed to delete coupon: the coupon is gone, or it is another store's, "
                                              "which only its own store or a manager may change"));
  EXPECT_TRUE(page->selected());
  EXPECT_FALSE(page->detailPanel()->isHidden());
}

// The store's own coupons, and for the organisation's manager another store's org-wide
// ones too, carry Edit and Delete.
TEST_F(CouponPage, EditAndDeleteStandOnTheCouponsTheCallerMayChange) {
  seed(QStringLiteral("MINE"), QStringLiteral("Ours"), "dollar", "2", 2);
  const QString theirs = seed(QStringLiteral("ORGWIDE"), QStringLiteral("Theirs"), "dollar", "2", 1, otherStore);
  set(theirs, QStringLiteral("org_wide = true"));
  // Lists the buttons in a row's action cell by object name. A row without a cell widget gives an
  // empty list, as does a code that is not on the page.
  const auto actionsOf = [&](const QString& code) {
    const int r = rowOf(code);
    QWidget* cell = r < 0 ? nullptr : page->tableWidget()->cellWidget(r, 9);
    QStringList names;
    if (cell)
      for (auto* b : cell->findChildren<QToolButton*>()) names << b->objectName();
    return names;
  };
  open();
  EXPECT_EQ(actionsOf("MINE"), (QStringList{"couponEdit", "couponDelete"}));
  EXPECT_EQ(actionsOf("ORGWIDE"), (QStringList{"couponEdit", "couponDelete"})) << "the owner manages the organisation";

  clerk = std::make_unique<events_test::Member>(events_test::signIn("co-clerk-2"));
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'member')",
                  {orgId, clerk->userId});
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {storeId, clerk->userId});
  service = std::make_unique<CouponService>(orgId, storeId, *clerk->client);
  delete page;
  open();
  EXPECT_EQ(actionsOf("MINE"), (QStringList{"couponEdit", "couponDelete"}));
  EXPECT_TRUE(actionsOf("ORGWIDE").isEmpty()) << "a clerk of this store only";
}

TEST_F(CouponPage, CreateChecksCodeNameAndValue) {
  // The code is taken in another store of the same organisation, which is enough to refuse it
  // here: codes are unique across the organisation, not per store.
  seed(QStringLiteral("SAVE10"), QStringLiteral("Elsewhere"), "dollar", "10", 0, otherStore);
  open();
  struct Case {
    const char* code;
    const char* name;
    const char* type;
    const char* value;
    const char* error;
  };
  // Text that is no number, such as "1O" with a letter O, counts as a missing value. "-5" and
  // "1e12" do parse and fail the range check instead. In the first case the code is trimmed and
  // matched without regard to case, and the message quotes it as typed: "save10".
  const Case refused[] = {
      {" save10 ", "Ten", "dollar", "10", "Code \"save10\" already exists"},
      {"NEW1", "Ten", "dollar", "1O", "Code, name, and value are required"},
      {"NEW1", "  ", "dollar", "10", "Code, name, and value are required"},
      {"NEW1", "Ten", "percent", "", "Code, name, and value are required"},
      {"NEW1", "Ten", "dollar", "-5", "Dollar amount must be more than 0 and at most 9999999.99"},
      {"NEW1", "Ten", "dollar", "0", "Dollar amount must be more than 0 and at most 9999999.99"},
      {"NEW1", "Ten", "dollar", "1e12", "Dollar amount must be more than 0 and at most 9999999.99"},
      {"NEW1", "Ten", "percent", "150", "Percent value must be more than 0 and at most 100"},
      {"NEW1", "Ten", "percent", "-10", "Percent value must be more than 0 and at most 100"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.error);
    auto* editor = editorFor(std::nullopt);
    editor->codeField()->setText(QString::fromUtf8(c.code));
    editor->nameField()->setText(QString::fromUtf8(c.name));
    editor->setType(QString::fromUtf8(c.type));
    editor->valueField()->setText(QString::fromUtf8(c.value));
    QCoro::waitFor(editor->save());
    EXPECT_EQ(editor->errorText(), QString::fromUtf8(c.error));
    EXPECT_NE(editor->result(), QDialog::Accepted);
    // After a refusal the button must work again, so the user can correct the entry and retry in
    // the same editor.
    EXPECT_TRUE(editor->saveButton()->isEnabled());
  }
  EXPECT_TRUE(stored("NEW1").empty());

  auto* editor = editorFor(std::nullopt);
  // A new coupon offers no active box and is stored as active.
  EXPECT_FALSE(editor->activeBox()->isVisibleTo(editor));
  editor->codeField()->setText(QStringLiteral(" fresh5 "));
  editor->nameField()->setText(QStringLiteral(" Five off "));
  editor->valueField()->setText(QStringLiteral("5"));
  // A maximum that is no number is stored as no maximum, and the empty scope as NULL; neither
  // stops the save.
  editor->maximumField()->setText(QStringLiteral("abc"));
  editor->setScope(QString());
  // A QCoro task runs at once up to its first suspension, so the button is already off when save()
  // returns. The second save must finish without writing, which is why exactly one row is expected
  // afterwards.
  QCoro::Task<> saving = editor->save();
  // Held off while the code test and the write run; a second save does nothing.
  EXPECT_FALSE(editor->saveButton()->isEnabled());
  QCoro::waitFor(editor->save());
  QCoro::waitFor(std::move(saving));
  EXPECT_EQ(editor->result(), QDialog::Accepted);
  // The code is trimmed and turned to upper case on saving, " fresh5 " becoming FRESH5. The name
  // is trimmed only.
  const Json row = stored("FRESH5");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(couponPageField(row, "name"), "Five off");
  EXPECT_EQ(couponPageField(row, "scope"), "null");
  EXPECT_EQ(couponPageField(row, "max_redemptions"), "null");
  EXPECT_EQ(couponPageField(row, "expires_at"), "null");
  EXPECT_EQ(couponPageField(row, "active"), "true");
}

TEST_F(CouponPage, WholeCountTypesTakeDigitsOnly) {
  open();
  auto* editor = editorFor(std::nullopt);
  for (const char* type : {"checkin", "points"}) {
    editor->setType(QString::fromUtf8(type));
    editor->valueField()->clear();
    // Typed key by key so that unfit characters are refused as they come: the letter and the point
    // drop out of "1a2.5" and leave 125.
    QTest::keyClicks(editor->valueField(), QStringLiteral("1a2.5"));
    EXPECT_EQ(editor->valueField()->text(), "125") << type;
  }
  editor->setType(QStringLiteral("free"));
  EXPECT_TRUE(editor->valueField()->isHidden());
  // Switching to free hides the value field but keeps its text, so changing the type back loses
  // nothing.
  EXPECT_EQ(editor->valueField()->text(), "125");
  editor->setType(QStringLiteral("percent"));
  EXPECT_EQ(editor->valueLabel()->text(), "Percent value *");
}

TEST_F(CouponPage, FreeCouponsTakeTheItemsPrice) {
  // The menu is a flat map of nodes linked by the ids in subs: POS leads to g1, g1 to c1, and c1
  // to the two items. Latte's price is a string and Water has none.
  f.setData(f.context->documents().menu(),
            Json{{"menu",
                  Json{{"POS", Json{{"subs", Json::array({"g1"})}}},
                       {"g1", Json{{"name", "Food"}, {"subs", Json::array({"c1"})}}},
                       {"c1", Json{{"name", "Drinks"}, {"subs", Json::array({"i1", "i2"})}}},
                       {"i1", Json{{"name", "Latte"}, {"prices", Json{{"unit_price", Json{{"price", "4.25"}}}}}}},
                       {"i2", Json{{"name", "Water"}}}}}});
  MenuSession& menu = f.context->documents().menu();
  // This item exists only in the session's working copy. Exactly two entries are expected below,
  // so the picker's list must come from the saved menu.
  menu.createItem("menu", "c1");  // only in the unsaved copy
  open();
  const std::vector<Json> entries = coupon::itemEntries(&menu);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["_category"], "Drinks");
  EXPECT_EQ(entries[1]["item_price"], 0.0);
  // The filter is trimmed, ignores case and matches the category too: " DRINK" finds both items of
  // Drinks, "lat" only Latte.
  EXPECT_EQ(coupon::itemEntries(&menu, QStringLiteral(" DRINK")).size(), 2u);
  EXPECT_EQ(coupon::itemEntries(&menu, QStringLiteral("lat")).size(), 1u);
  coupon::CouponItemPicker picker(coupon::itemEntries(&menu), nullptr);
  QTest::keyClicks(picker.searchField(), QStringLiteral("zzz"));
  EXPECT_TRUE(picker.emptyLabel()->isVisibleTo(&picker));

  // A free coupon may be saved with no item and no value, unlike the other types tried above: it
  // is stored with value 0 and no data.
  auto* none = editorFor(std::nullopt);
  none->codeField()->setText(QStringLiteral("FREE0"));
  none->nameField()->setText(QStringLiteral("Nothing"));
  none->setType(QStringLiteral("free"));
  QCoro::waitFor(none->save());
  EXPECT_EQ(storedValue("FREE0"), 0);
  EXPECT_EQ(couponPageField(stored("FREE0"), "data"), "null");

  auto* latte = editorFor(std::nullopt);
  latte->codeField()->setText(QStringLiteral("FREELATTE"));
  latte->nameField()->setText(QStringLiteral("Free latte"));
  latte->setType(QStringLiteral("free"));
  latte->chooseItem(entries[0]);
  EXPECT_EQ(latte->valueField()->text(), "4.25");
  EXPECT_EQ(latte->itemLabel()->text(), "Latte");
  QCoro::waitFor(latte->save());
  const Json row = stored("FREELATTE");
  EXPECT_EQ(storedValue("FREELATTE"), 4.25);
  const Json data = Json::parse(couponPageField(row, "data"));
  // The stored item has these seven keys, with empty defaults for what the menu lacks. Comparing
  // the sizes catches extra ones, such as the picker's own _category.
  const Json expected{{"item_id", "i1"}, {"item_name", "Latte"}, {"item_lan2", ""}, {"item_description", ""},
                      {"item_price", 4.25}, {"icon", ""}, {"gallery", Json::array()}};
  EXPECT_EQ(data.size(), expected.size()) << data.dump();
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(data.value(key, Json()), value) << key;

  // Editing keeps the stored value unless an item is chosen while the type is free.
  set(QString::fromStdString(couponPageField(row, "id")), QStringLiteral("value = 3"));
  QCoro::waitFor(service->loadCoupons());
  // Water is chosen while the type is dollar, so its price of 0 is not taken over, and going back
  // to free does not fetch it either: the stored 3 stays.
  auto* keep = editorFor(rowOfService("FREELATTE"));
  keep->setType(QStringLiteral("dollar"));
  keep->chooseItem(entries[1]);
  keep->setType(QStringLiteral("free"));
  QCoro::waitFor(keep->save());
  EXPECT_EQ(storedValue("FREELATTE"), 3);
  QCoro::waitFor(service->loadCoupons());
  auto* change = editorFor(rowOfService("FREELATTE"));
  // Here the type is already free when the item is chosen, so Latte's 4.25 replaces the 3.
  change->chooseItem(entries[0]);
  QCoro::waitFor(change->save());
  EXPECT_EQ(storedValue("FREELATTE"), 4.25);
}

TEST_F(CouponPage, EditSendsTheElevenColumnsAndKeepsTheCode) {
  const QString id = seed(QStringLiteral("OLD"), QStringLiteral("Old"), "dollar", "2", 1);
  set(id, QStringLiteral("data = '{\"item_name\":\"No id\"}', expires_at = '2029-05-05T00:00Z', max_redemptions = 4"));
  open();
  auto* editor = editorFor(rowOfService("OLD"));
  EXPECT_FALSE(editor->codeField()->isEnabled());
  EXPECT_TRUE(editor->activeBox()->isVisibleTo(editor));
  // Item data without an item_id counts as no item: the label says so, and saving writes NULL over
  // it.
  EXPECT_EQ(editor->itemLabel()->text(), "No item selected");
  EXPECT_EQ(editor->maximumField()->text(), "4");
  // setText works on a disabled field as well, so this shows that saving ignores the code: the row
  // is still found under OLD.
  editor->codeField()->setText(QStringLiteral("CHANGED"));
  editor->nameField()->setText(QStringLiteral("Renamed"));
  editor->clearExpiry();
  editor->activeBox()->setChecked(false);
  QCoro::waitFor(editor->save());
  EXPECT_EQ(editor->result(), QDialog::Accepted);
  const Json row = stored("OLD");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(couponPageField(row, "name"), "Renamed");
  EXPECT_EQ(couponPageField(row, "data"), "null");
  EXPECT_EQ(couponPageField(row, "expires_at"), "null");
  EXPECT_EQ(couponPageField(row, "active"), "false");
  EXPECT_EQ(couponPageField(row, "max_redemptions"), "4");

  // The coupon went away meanwhile: the editor stays open with the service's reason.
  QCoro::waitFor(service->loadCoupons());
  // The editor is built from the loaded row before that row is deleted, so the save meets a coupon
  // that no longer exists.
  auto* late = editorFor(rowOfService("OLD"));
  harness().query("DELETE FROM app_public.coupon_tb WHERE id = $1::uuid", {id});
  QCoro::waitFor(late->save());
  EXPECT_NE(late->result(), QDialog::Accepted);
  EXPECT_TRUE(late->errorText().startsWith(QStringLiteral("Failed to save coupon: "))) << late->errorText().toStdString();
  EXPECT_GT(late->errorText().size(), QStringLiteral("Failed to save coupon: ").size());
  EXPECT_TRUE(late->saveButton()->isEnabled());
}

TEST_F(CouponPage, AChosenDayIsThatDayOnEveryStation) {
  // One zone lies east of UTC and one west, because a mistake in the conversion may show on one
  // side only. Midnight on 14 March is 16:00 UTC the day before in Singapore and 05:00 UTC the
  // same day in Bogota; a plain UTC midnight would read as 13 March in Bogota.
  for (const char* zone : {"Asia/Singapore", "America/Bogota"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // Makes the C library read the changed TZ variable again.
    tzset();
    if (!page) open();
    // The first four letters of the zone keep the codes apart: DAYASIA and DAYAMER.
    const QString code = QStringLiteral("DAY") + QString::fromLatin1(zone).left(4).toUpper();
    day = QDate(2027, 3, 14);
    auto* editor = editorFor(std::nullopt);
    editor->codeField()->setText(code);
    editor->nameField()->setText(QStringLiteral("Pi day"));
    editor->valueField()->setText(QStringLiteral("3.14"));
    QCoro::waitFor(editor->pickExpiry());
    EXPECT_EQ(calendar[0], QDate::currentDate());
    EXPECT_EQ(calendar[2], QDate(2030, 1, 1));
    EXPECT_EQ(editor->expiryField()->text(), "2027-03-14");
    QCoro::waitFor(editor->save());
    // Turns the stored instant back into the zone's wall clock, which must read midnight at the
    // start of the chosen day.
    const Json local = harness().query(
        "SELECT (expires_at AT TIME ZONE $2)::text AS local FROM app_public.coupon_tb WHERE org_id = $1::uuid AND code = $3",
        {orgId, QString::fromLatin1(zone), code});
    EXPECT_EQ(couponPageField(local, "local"), "2027-03-14 00:00:00");
    QCoro::waitFor(service->loadCoupons());
    settleAdminPage();
    EXPECT_EQ(page->tableWidget()->item(rowOf(code), 7)->text(), "2027-03-14");
    // A stored day past the calendar's end opens on its end.
    set(QString::fromStdString(couponPageField(stored(code), "id")), QStringLiteral("expires_at = '2031-06-01T00:00Z'"));
    QCoro::waitFor(service->loadCoupons());
    // No day is returned this time; only the date on which the calendar opens matters.
    day.reset();
    auto* again = editorFor(rowOfService(code));
    QCoro::waitFor(again->pickExpiry());
    EXPECT_EQ(calendar[0], QDate(2030, 1, 1));
  }
}

TEST_F(CouponPage, PictureComesFromTheGalleryPicker) {
  open();
  auto* editor = editorFor(std::nullopt);
  EXPECT_TRUE(editor->imageButton()->isEnabled());
  EXPECT_EQ(editor->imageButton()->text(), "🖼 Pick Image");
  // An empty choice leaves the editor without a picture.
  pictures = QStringList{};
  QCoro::waitFor(editor->pickImage());
  EXPECT_TRUE(editor->imageUrl().isEmpty());
  pictures = QStringList{QStringLiteral("https://cdn.test/a.png"), QStringLiteral("https://cdn.test/b.png")};
  QCoro::waitFor(editor->pickImage());
  // The picker is asked for a single picture, noted as "0", for this store. Should it return
  // several, the first is used.
  EXPECT_EQ(pickerAsked.back(), QStringLiteral("0 ") + storeId);
  EXPECT_EQ(editor->imageUrl(), "https://cdn.test/a.png");
  EXPECT_EQ(editor->imageButton()->text(), "🖼 Change Image");
  editor->codeField()->setText(QStringLiteral("PIC"));
  editor->nameField()->setText(QStringLiteral("Picture"));
  editor->valueField()->setText(QStringLiteral("1"));
  QCoro::waitFor(editor->save());
  EXPECT_EQ(couponPageField(stored("PIC"), "image_url"), "https://cdn.test/a.png");

  // open() reads this flag while building the page, so the page has to be made anew for it to
  // count.
  withPicker = false;
  delete page;
  page = nullptr;
  open();
  EXPECT_FALSE(editorFor(std::nullopt)->imageButton()->isEnabled());
}

TEST_F(CouponPage, ClaimsAreCountedByTheBackendAlone) {
  // A dollar coupon in spite of its code, so the claim's discount is the full 7.5. The claim
  // passes the code in lower case and still finds it.
  const QString id = seed(QStringLiteral("PCT20"), QStringLiteral("Seven fifty"), "dollar", "7.5", 1);
  const CouponResult claim = awaitTask(service->redeemCoupon("pct20", "5550199"));
  ASSERT_TRUE(claim.success) << claim.message;
  EXPECT_EQ(couponPageField(stored("PCT20"), "redeemed_count"), "1");
  const Json redemption = harness().query(
      "SELECT discount_amount::text, voided FROM app_public.coupon_redemption_tb WHERE coupon_id = $1::uuid", {id});
  EXPECT_EQ(couponPageField(redemption, "discount_amount"), "7.5");
  EXPECT_EQ(couponPageField(redemption, "voided"), "false");
  // Voiding the redemption takes the count back from 1 to 0 with no call to the service.
  harness().query("UPDATE app_public.coupon_redemption_tb SET voided = true WHERE coupon_id = $1::uuid", {id});
  EXPECT_EQ(couponPageField(stored("PCT20"), "redeemed_count"), "0");

  // A client may not write the count itself: the update returns false, sets the service's error
  // and changes nothing. The next permitted update succeeds and clears that error.
  EXPECT_FALSE(awaitTask(service->updateCoupon(id.toStdString(), Json{{"redeemed_count", 50}})));
  ASSERT_TRUE(service->error());
  EXPECT_FALSE(service->error()->isEmpty());
  EXPECT_EQ(couponPageField(stored("PCT20"), "redeemed_count"), "0");
  EXPECT_TRUE(awaitTask(service->updateCoupon(id.toStdString(), Json{{"name", "Still writable"}})));
  EXPECT_FALSE(service->error());
}

}  // namespace
}  // namespace kestrio
