// The gift card page over the real gateway: the list's pages, search and sort, the add
// dialog with a swipe and its duplicate checks, the balance adjustment, Update, the
// printed slip on a loopback printer and Delete.
#include "app/apps/admin/giftcard/gift_card_admin_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/shell/store_shell.h"
#include "app/widgets/clipped_widgets.h"

namespace kestrio {
namespace {

using events_test::harness;

std::string giftCardPageField(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows.at(0).contains(key)) return "<none>";
  const Json& v = rows.at(0).at(key);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Works in a fixed order: rows are seeded with SQL, open() builds the page and loads the cards
// once, and only then can card() find them. Rows changed by SQL after open() stay unseen until the
// service loads again.
class GiftCardPage : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("gc-page"));
    storeId = events_test::createStore({member.get()});
    orgId = QString::fromStdString(giftCardPageField(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
    // The second store belongs to the same organisation, so a card issued there can reach the page
    // when it is org-wide and must stay out of the list when it is not.
    otherStore = QString::fromStdString(giftCardPageField(
        harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Other') RETURNING id::text",
                        {orgId}),
        "id"));
    service = std::make_unique<GiftCardService>(orgId, storeId, *member->client);
  }

  // Inserts a card behind the service's back and returns its id. `age` is in minutes and is taken
  // off now(), so a larger age makes an older card; an empty `store` means the page's own store.
  QString seed(const QString& number, const char* balance, int age = 0, bool orgWide = false, const QString& store = {}) {
    return QString::fromStdString(giftCardPageField(
        harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance, org_wide, created_at) "
                        "VALUES ($1::uuid, $2::uuid, $3, $4::numeric, $5::boolean, now() - make_interval(mins => $6::int)) "
                        "RETURNING id::text",
                        {orgId, store.isEmpty() ? storeId : store, number, balance, orgWide ? "true" : "false",
                         QString::number(age)}),
        "id"));
  }
  // Looks the card up by organisation and number, so it finds cards of both stores. The numeric
  // column is cast to text and keeps its scale: a balance of 5 reads "5.00".
  Json stored(const QString& number) {
    return harness().query(
        "SELECT id::text, balance::text, phone, code, customer_name, expires_at::text, org_wide FROM app_public.giftcard_tb "
        "WHERE org_id = $1::uuid AND card_number = $2",
        {orgId, number});
  }
  int txCount(const QString& cardId) {
    return std::stoi(giftCardPageField(
        harness().query("SELECT count(*)::int AS n FROM app_public.giftcard_tx_tb WHERE giftcard_id = $1::uuid", {cardId}),
        "n"));
  }

  GiftCardAdminPage& open() {
    GiftCardAdminPageDeps deps;
    deps.shell = f.shell.get();
    deps.cards = service.get();
    // Answers yes at once and keeps the question, so a delete goes through without a blocking
    // dialog and the test can check its wording afterwards.
    deps.confirm = [this](QWidget*, const QString& title, const QString& text) {
      asked << title + QStringLiteral(": ") + text;
      return true;
    };
    // Dialogs are only remembered, not shown; a test that needs a visible one calls show() itself.
    deps.openDialog = [this](QDialog* dialog) { dialogs.push_back(dialog); };
    // Looks at `printer` at each call, not when the page is built, so a test can take the printer
    // away later by resetting the pointer.
    deps.printer = [this]() -> std::optional<ResolvedReceiptPrinter> {
      if (!printer) return std::nullopt;
      PrinterOptions options;
      options.ip = QStringLiteral("127.0.0.1");
      options.port = printer->port();
      options.is80mm = false;
      return ResolvedReceiptPrinter{ReceiptPrinter(options), Json::object()};
    };
    deps.printContext = [] {
      ReportPrintContext context;
      context.storeData = Json{{"name", "Corner Cafe"}};
      context.operatorName = QStringLiteral("Ana");
      context.station = QStringLiteral("S1");
      context.printTime = QStringLiteral("2026-01-02 03:04:05");
      return context;
    };
    page = new GiftCardAdminPage(std::move(deps));
    f.host(page, QSize(1400, 800));
    // The load runs after the page exists, so the rows must reach the table through the service's
    // own update and not through the page's constructor.
    QCoro::waitFor(service->loadCards());
    settleAdminPage();
    return *page;
  }
  // Searches the cards the service holds now and returns a copy, or a JSON null when the number is
  // not loaded. The copy does not follow later loads, so look the card up again after a change.
  Json card(const QString& number) {
    for (const Json& row : service->cards())
      if (giftcard::fieldText(row, "card_number") == number) return row;
    return nullptr;
  }
  // Reads the text of the rows now in the table, which is the current page after search and sort,
  // not the whole list.
  std::vector<QString> column(int c) {
    std::vector<QString> out;
    for (int r = 0; r < page->table()->rowCount(); ++r) out.push_back(page->table()->item(r, c)->text());
    return out;
  }
  template <typename Dialog>
  Dialog* lastDialog() {
    // Gives null when no dialog was opened, when the newest one is of another type, or when it has
    // already been destroyed and its QPointer cleared.
    return dialogs.empty() ? nullptr : qobject_cast<Dialog*>(dialogs.back().data());
  }
  // Sees only signals emitted after it connects, so call it while the dialog's close is still to
  // be handled. The connection is cut before returning because the lambda refers to the local
  // flag.
  void waitHandled() {
    bool handled = false;
    auto connection = QObject::connect(page, &GiftCardAdminPage::dialogHandled, [&handled] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&handled] { return handled; }, 10000));
    QObject::disconnect(connection);
  }

  // Members are destroyed in reverse order: the service goes before the member whose client it was
  // built on, and the page fixture goes after both.
  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  QString storeId, otherStore, orgId;
  std::unique_ptr<GiftCardService> service;
  GiftCardAdminPage* page = nullptr;
  QStringList asked;
  std::vector<QPointer<QDialog>> dialogs;
  std::unique_ptr<testing::LoopbackPrinter> printer;
};

TEST_F(GiftCardPage, PagesSearchAndSort) {
  for (int i = 0; i < 22; ++i) seed(QStringLiteral("7000%1").arg(100 + i), "1", i);
  // The list should hold 23 cards: 22 of the own store plus this org-wide one. HIDDEN belongs to
  // the other store alone and is left out. At 10 a page that makes 3 pages, the last with 3 rows.
  seed(QStringLiteral("OTHER"), "12.5", 30, true, otherStore);
  seed(QStringLiteral("HIDDEN"), "3", 31, false, otherStore);
  open();
  EXPECT_EQ(page->pageLabel()->text(), "1 / 3");
  EXPECT_FALSE(page->previousButton()->isEnabled());
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->pageLabel()->text(), "3 / 3");
  EXPECT_EQ(page->table()->rowCount(), 3);
  EXPECT_FALSE(page->nextButton()->isEnabled());
  page->pageSizeBox()->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user, so
  // the test emits it by hand.
  emit page->pageSizeBox()->activated(1);
  EXPECT_EQ(page->pageLabel()->text(), "1 / 1");
  page->setPageSize(10);

  // The first 13 characters of a UUID are its first two groups with the dash between them. The
  // search has to match part of a store id, and HIDDEN, which has the same store id, must still
  // not appear.
  QTest::keyClicks(page->searchField(), otherStore.left(13));
  // Typed, then filtered: two steps a failure tells apart.
  ASSERT_EQ(page->searchField()->text(), otherStore.left(13));
  EXPECT_EQ(column(0), std::vector<QString>{"OTHER"}) << otherStore.toStdString();
  page->searchField()->clear();
  QTest::keyClicks(page->searchField(), giftcard::fieldText(card(QStringLiteral("7000105")), "id"));
  EXPECT_EQ(column(0), std::vector<QString>{"7000105"});
  page->searchField()->clear();
  QTest::keyClicks(page->searchField(), QStringLiteral("12.5"));
  EXPECT_EQ(column(0), std::vector<QString>{"OTHER"});
  page->searchField()->clear();

  // Makes one card the single lowest, at 0.50 against 1.00 and 12.50. The service must load again
  // to see it; the first sort then runs upwards and the second on the same column turns it round.
  harness().query("UPDATE app_public.giftcard_tb SET balance = 0.5 WHERE card_number = '7000110'");
  QCoro::waitFor(service->loadCards());
  page->_sort(giftcard::kGiftCardBalanceColumn);
  EXPECT_EQ(column(1).front(), "$0.50");
  page->_sort(giftcard::kGiftCardBalanceColumn);
  EXPECT_EQ(column(1).front(), "$12.50");
}

// Taps the selection check box that leads row `row`.
void giftCardPageTapCheck(QTableWidget* table, int row) {
  QStyleOptionViewItem option;
  option.initFrom(table->viewport());
  option.rect = table->visualItemRect(table->item(row, 0));
  // Without this feature flag the style would lay out the item as one with no check box, and the
  // rectangle would not be where the box is drawn.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect check = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
  // The click goes to the viewport because item views take their mouse events there, and
  // visualItemRect() gives viewport coordinates.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, check.center());
}

TEST_F(GiftCardPage, EachRowLeadsWithACheckBoxThatSelectsIt) {
  seed(QStringLiteral("8000001"), "1", 1);
  seed(QStringLiteral("8000002"), "2", 2);
  seed(QStringLiteral("8000003"), "3", 3);
  open();
  QTableWidget* table = page->table();
  auto checks = [table] {
    std::vector<bool> out;
    for (int r = 0; r < table->rowCount(); ++r) {
      EXPECT_TRUE(table->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
      out.push_back(table->item(r, 0)->checkState() == Qt::Checked);
    }
    return out;
  };
  EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
  giftCardPageTapCheck(table, 1);
  EXPECT_EQ(page->numberField()->text(), table->item(1, 0)->text());
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
  // Tapping the checked box again keeps the row selected: the box's state is not used.
  giftCardPageTapCheck(table, 1);
  ASSERT_TRUE(page->selected().has_value());
  EXPECT_EQ(giftcard::fieldText(*page->selected(), "card_number"), table->item(1, 0)->text());
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
  // Selecting another row must also clear the box of the earlier one, so at most one box is
  // checked.
  giftCardPageTapCheck(table, 2);
  EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(page->updateButton()->isEnabled());
}

TEST_F(GiftCardPage, TheTableIsAtLeast900WideAndScrollsSidewaysInANarrowPane) {
  seed(QStringLiteral("8100001"), "1");
  open();
  QTableWidget* table = page->table();
  auto* sideways = page->findChild<QScrollArea*>("giftCardTableSideways");
  ASSERT_NE(sideways, nullptr);
  EXPECT_GE(table->width(), 900);
  EXPECT_EQ(table->width(), sideways->viewport()->width()) << "a wide pane: the table takes its width";
  // The narrower shell leaves the pane less than 900 wide. The table stops shrinking at 900 and
  // the scroll area takes up the rest, which gives its bar a range above 0.
  f.shell->resize(1000, 800);
  settleAdminPage();
  EXPECT_EQ(table->width(), 900);
  EXPECT_GT(sideways->horizontalScrollBar()->maximum(), 0);
}

TEST_F(GiftCardPage, AddTakesASwipeAndRefusesDuplicates) {
  // Neither card belongs to the page's store, yet both numbers are refused. The org-wide one and
  // the one tied to the other store get different messages, and the second names the store id.
  seed(QStringLiteral("5001"), "5", 0, true, otherStore);
  seed(QStringLiteral("5002"), "5", 0, false, otherStore);
  open();
  page->_onAdd();
  auto* add = lastDialog<giftcard::GiftCardAddDialog>();
  ASSERT_TRUE(add);
  // The register draws no window title bar: the title and the card icon are the dialog's own.
  add->show();
  auto* title = add->findChild<QLabel*>(QStringLiteral("giftCardAddTitle"));
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->text(), "Add Gift Card");
  auto* cardIcon = add->numberField()->findChild<QAction*>(QStringLiteral("giftCardAddCardIcon"));
  ASSERT_TRUE(cardIcon);
  EXPECT_FALSE(cardIcon->icon().isNull());
  EXPECT_EQ(testing::clippedWidgets(add), QStringList());
  const QString track = QStringLiteral(";6011000011112222=2512101000?");
  QStringList hints;
  // Keys go in one at a time, as a reader sends them, and the hint is noted after each. The entry
  // before the last is the hint just before "?" ends the read; after it only the digits between
  // ";" and "=" remain in the field.
  for (QChar c : track) {
    QTest::keyClick(add->numberField(), c.toLatin1());
    hints << add->hint()->text();
  }
  EXPECT_EQ(hints.front(), "Reading card...");
  EXPECT_EQ(hints.at(hints.size() - 2), "Reading card...");
  EXPECT_EQ(add->numberField()->text(), "6011000011112222");
  EXPECT_EQ(add->hint()->text(), "Swipe card or type number");

  struct Duplicate {
    const char* number;
    QString message;
  };
  for (const Duplicate& d : {Duplicate{"5001", QStringLiteral("Card already exists (org-wide)")},
                             Duplicate{" 5002 ", QStringLiteral("Card already exists in store ") + otherStore}}) {
    // The spaces around 5002 check that the number is trimmed before the duplicate lookup.
    add->numberField()->setText(QString::fromUtf8(d.number));
    QCoro::waitFor(add->create());
    EXPECT_EQ(page->lastSnack(), d.message);
    EXPECT_TRUE(add->isVisible() || add->result() != QDialog::Accepted);
  }
  add->numberField()->setText(QStringLiteral("6011000011112222"));
  // A balance that is no number is stored as 0.00, not refused. The phone is trimmed, and the code
  // left empty is stored as SQL null, which the helper shows as "null".
  add->balanceField()->setText(QStringLiteral("abc"));
  add->phoneField()->setText(QStringLiteral(" 555 "));
  QCoro::waitFor(add->create());
  EXPECT_EQ(page->lastSnack(), "Gift card created");
  const Json row = stored(QStringLiteral("6011000011112222"));
  EXPECT_EQ(giftCardPageField(row, "balance"), "0.00");
  EXPECT_EQ(giftCardPageField(row, "phone"), "555");
  EXPECT_EQ(giftCardPageField(row, "code"), "null");
}

TEST_F(GiftCardPage, AdjustThroughTheProcedureOnce) {
  const QString id = seed(QStringLiteral("8001"), "20");
  open();
  // The adjustment works on the selected card, so the selection has to be finished before the
  // dialog is opened.
  QCoro::waitFor(page->_select(card(QStringLiteral("8001"))));
  EXPECT_EQ(page->balanceField()->text(), "20");
  page->_onAdjustBalance();
  auto* adjust = lastDialog<giftcard::GiftCardAdjustDialog>();
  ASSERT_TRUE(adjust);
  adjust->setRemove(true);
  EXPECT_EQ(adjust->prefix()->text(), "-$");
  for (const char* text : {"0", "-5", "abc"}) {
    adjust->amountField()->setText(QString::fromUtf8(text));
    QCoro::waitFor(adjust->adjust());
    EXPECT_EQ(page->lastSnack(), "Please enter a valid amount") << text;
  }
  EXPECT_EQ(txCount(id), 0);
  // Taking 50 from 20 would leave -30. The refusal must leave no transaction row behind, just as
  // the unreadable amounts before it.
  adjust->amountField()->setText(QStringLiteral("50"));
  QCoro::waitFor(adjust->adjust());
  EXPECT_EQ(page->lastSnack(), "Failed: Adjustment would make the balance negative");
  EXPECT_EQ(txCount(id), 0);

  adjust->amountField()->setText(QStringLiteral("5"));
  adjust->noteField()->setText(QStringLiteral(" spill "));
  // Two taps before the answer: the second finds the button held.
  QTest::mouseClick(adjust->adjustButton(), Qt::LeftButton);
  // While the call runs neither Cancel nor Escape leaves, so the page waits for the new balance.
  ASSERT_TRUE(adjust->calling());
  int finished = 0;
  // Counts each close of the dialog, by whatever route, and is connected before Escape and
  // reject() are tried so that neither can slip by.
  QObject::connect(adjust, &QDialog::finished, adjust, [&finished] { ++finished; });
  EXPECT_FALSE(adjust->cancelButton()->isEnabled());
  QTest::keyClick(adjust, Qt::Key_Escape);
  adjust->reject();
  EXPECT_EQ(finished, 0) << "still open while the call runs";
  QTest::mouseClick(adjust->adjustButton(), Qt::LeftButton);
  waitHandled();
  // One row proves that the second tap started no second call. The removal is stored as a negative
  // amount, and 20 - 5 = 15 must then show in the message, the inspector and the table alike.
  EXPECT_EQ(txCount(id), 1);
  const Json tx = harness().query(
      "SELECT tx_type, amount::text, note FROM app_public.giftcard_tx_tb WHERE giftcard_id = $1::uuid", {id});
  EXPECT_EQ(giftCardPageField(tx, "tx_type"), "ADJUST");
  EXPECT_EQ(giftCardPageField(tx, "amount"), "-5.00");
  EXPECT_EQ(giftCardPageField(tx, "note"), "spill");
  EXPECT_EQ(page->lastSnack(), "Balance adjusted. New balance: $15.00");
  EXPECT_EQ(page->balanceField()->text(), "15");
  ASSERT_EQ(page->historyList()->count(), 1);
  EXPECT_EQ(page->historyList()->item(0)->data(Qt::UserRole).toString(), "ADJUST $-5.00");
  EXPECT_EQ(column(1).front(), "$15.00");
}

TEST_F(GiftCardPage, UpdateRefusesAnUnreadableExpiryAndReleasesTheSelection) {
  const QString id = seed(QStringLiteral("9001"), "5");
  // Noon UTC falls on the same calendar day in zones from UTC-12 up to just below UTC+12. The
  // customer name is set to check that an update keeps a value the test never edits.
  harness().query("UPDATE app_public.giftcard_tb SET expires_at = '2030-01-01T12:00Z', customer_name = 'Bo' WHERE id = $1::uuid",
                  {id});
  open();
  QCoro::waitFor(page->_select(card(QStringLiteral("9001"))));
  EXPECT_EQ(page->expiryField()->text(), "2030-01-01");
  page->expiryField()->setText(QStringLiteral("31/12/2025"));
  page->phoneField()->setText(QStringLiteral("555"));
  QCoro::waitFor(page->_onUpdate());
  EXPECT_EQ(page->lastSnack(), "Invalid expiry date: 31/12/2025");
  // The bad expiry stops the whole update: the phone typed along with it is not saved either, and
  // the card stays selected so the entry can be corrected.
  EXPECT_EQ(giftCardPageField(stored(QStringLiteral("9001")), "phone"), "null");
  EXPECT_TRUE(page->selected());

  // An empty expiry is valid and clears the stored date to null, unlike text that cannot be read
  // as a date.
  page->expiryField()->clear();
  QCoro::waitFor(page->_onUpdate());
  EXPECT_EQ(page->lastSnack(), "Card updated");
  const Json row = stored(QStringLiteral("9001"));
  EXPECT_EQ(giftCardPageField(row, "expires_at"), "null");
  EXPECT_EQ(giftCardPageField(row, "phone"), "555");
  EXPECT_EQ(giftCardPageField(row, "customer_name"), "Bo");
  EXPECT_EQ(giftCardPageField(row, "balance"), "5.00");
  EXPECT_FALSE(page->selected());
  EXPECT_FALSE(page->updateButton()->isEnabled());
  // Releasing the selection disables Update but leaves the typed values in the fields.
  EXPECT_EQ(page->phoneField()->text(), "555");
}

TEST_F(GiftCardPage, SlipOnNarrowPaperAndDelete) {
  seed(QStringLiteral("6011000011112222"), "20");
  seed(QStringLiteral("42"), "3");
  printer = std::make_unique<testing::LoopbackPrinter>();
  ASSERT_TRUE(printer->listening());
  open();
  QCoro::waitFor(page->_select(card(QStringLiteral("6011000011112222"))));
  QCoro::waitFor(page->_onPrint());
  EXPECT_EQ(page->lastSnack(), "Gift card slip printed");
  (void)QTest::qWaitFor([this] { return printer->prints().size() == 1; }, 5000);
  // Stops the test here if the print did not arrive in time, since the next lines index into the
  // list.
  ASSERT_EQ(printer->prints().size(), 1u);
  // The label is padded to 16 characters, so with a 16-digit number the line is 32 characters long
  // and must not wrap or be cut on narrow paper.
  EXPECT_TRUE(printer->prints()[0].contains("Card #          6011000011112222\n"));
  EXPECT_TRUE(printer->prints()[0].contains("Cashier: Ana"));

  QCoro::waitFor(page->_select(card(QStringLiteral("42"))));
  QCoro::waitFor(page->_onPrint());
  (void)QTest::qWaitFor([this] { return printer->prints().size() == 2; }, 5000);
  ASSERT_EQ(printer->prints().size(), 2u);
  const QByteArray slip = printer->prints()[1];
  EXPECT_TRUE(slip.contains("Card #"));
  EXPECT_TRUE(slip.contains("$3.00"));
  // Card 42 was seeded without a name, phone, code or expiry and is not org-wide, so the slip has
  // to leave those lines out rather than print them empty.
  for (const char* absent : {"Name", "Phone", "Code", "Expires", "Org-wide"}) EXPECT_FALSE(slip.contains(absent)) << absent;

  // Delete must go by the selected card and not by the text in the number field: the question
  // still names 42, and 42 is the row that disappears.
  page->numberField()->setText(QStringLiteral("typed-over"));
  QCoro::waitFor(page->_onDelete());
  EXPECT_EQ(asked, QStringList{"Delete Gift Card: Are you sure you want to delete 42?"});
  EXPECT_TRUE(stored(QStringLiteral("42")).empty());
  EXPECT_FALSE(stored(QStringLiteral("typed-over")).size());
  EXPECT_EQ(page->lastSnack(), "Card deleted");
  EXPECT_TRUE(page->numberField()->text().isEmpty());
  EXPECT_FALSE(page->selected());

  // From here the printer callback returns nothing. The delete released the selection, so a card
  // is selected again first; that way the message comes from the missing printer and not from a
  // missing card.
  printer.reset();
  QCoro::waitFor(page->_select(card(QStringLiteral("6011000011112222"))));
  QCoro::waitFor(page->_onPrint());
  EXPECT_EQ(page->lastSnack(), "No receipt printer configured");
}

}  // namespace
}  // namespace kestrio
