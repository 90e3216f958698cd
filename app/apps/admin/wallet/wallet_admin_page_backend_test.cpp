// The wallet page over the real gateway: the load of a fresh store, the pager, the
// ledger's cards, a purchase approved on the local checkout page (also after its dialog
// closed), and the hand-made credit of a super administrator.
#include "app/apps/admin/wallet/wallet_admin_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/url_launcher.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/shell/store_shell.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using events_test::harness;

// Stands in for the browser. It accepts each URL and only records it, so a test can wait for the
// first entry in opened and post the buyer's answer to that address itself.
class WalletPageLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// The buyer's answer on the local checkout page, as the browser posts it.
int walletPageAnswer(const QUrl& url, const QByteArray& answer) {
  // The request is finished inside a nested event loop, so the caller gets a plain status code
  // while the page's own events keep running. Without an HTTP response the attribute is unset and
  // the result is 0, which fails a comparison with 200.
  QNetworkAccessManager net;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  QNetworkReply* reply = net.post(request, answer);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

// Collects labels by object name at any depth under root. The list is empty when none matches, so
// comparing it with a whole QStringList also checks how many labels there are.
QStringList walletPageTexts(QWidget* root, const char* name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

// Each test gets its own signed-in member and store. The page and its checkout run on the fake
// clock, while backend replies arrive in real time, so helpers that wait for a purchase must both
// advance the clock and run the event loop.
class WalletPage : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("wallet-page"));
    storeId = events_test::createStore({member.get()});
  }
  void TearDown() override {
    // Let a checkout or a last check end before the clock and launcher go.
    for (int i = 0; i < 50 && page && busy; ++i) {
      // The fake second lets due timers fire; the real wait after it lets replies arrive. The
      // limit of 50 turns keeps a purchase that never ends from hanging the teardown.
      clock.advanceSecs(1);
      QTest::qWait(10);
    }
  }

  WalletAdminPage& open(std::function<std::optional<double>(QWidget*)> askAmount = {}) {
    AdminPageContext context = f.pageContext();
    WalletAdminPageDeps deps;
    deps.shell = context.shell;
    deps.client = member->client.get();
    deps.storeId = storeId;
    deps.askAmount = std::move(askAmount);
    // Reads the credit member at call time, so a test can change the answer between calls without
    // opening the page again.
    deps.askCredit = [this](QWidget*) { return credit; };
    deps.checkoutDeps.launcher = &launcher;
    deps.checkoutDeps.timers = &clock;
    // The same clock as the checkout dialog's, so its checks and the page's wait before the last
    // check move forward together.
    deps.timers = &clock;
    page = new WalletAdminPage(std::move(deps));
    QObject::connect(page, &WalletAdminPage::purchaseFinished, page, [this] { busy = false; });
    f.host(page, QSize(1000, 760));
    waitLoaded();
    return *page;
  }

  void waitLoaded() { waitUntil([&] { return !page->loading(); }); }
  // Waits up to 500 turns of 10 ms, about five seconds, without moving the fake clock. A failed
  // ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes on.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    ASSERT_TRUE(done());
  }
  // Reload and wait for it.
  void reload() {
    // The wait that follows looks only at loading(), so it depends on the click having set that
    // flag before it returns.
    page->refreshButton()->click();
    waitLoaded();
  }

  // Posts the rows through the database function in one statement, one call per generated number.
  // The amount is passed positive for debits too; type tells the two apart.
  void addLedger(int rows, const char* type = "CREDIT", int amount = 10) {
    harness().query(
        "SELECT app_public.wallet_post($1::uuid, 'POINTS', $2, 'BONUS', $3::bigint, NULL, NULL) "
        "FROM generate_series(1, $4::integer)",
        {storeId, QString::fromLatin1(type), QString::number(amount), QString::number(rows)});
  }
  // Reads the table rather than the page, summed over the store's wallet types. A store without
  // wallet rows counts as 0.
  long long storedBalance() {
    Json r = harness().query(
        "SELECT coalesce(sum(balance), 0)::bigint AS b FROM app_public.store_wallets WHERE store_id = $1::uuid",
        {storeId});
    return r[0]["b"].get<long long>();
  }
  // Time passes until the purchase has ended: the dialog's checks, its close, the last check.
  void settle() {
    // At most 100 fake seconds, with 20 ms of real time after each so that a check's reply can
    // land before the next tick.
    for (int i = 0; i < 100 && busy; ++i) {
      clock.advanceSecs(1);
      QTest::qWait(20);
    }
    ASSERT_FALSE(busy);
  }
  // The dialog is looked up among the application's top-level windows; hidden ones are skipped, so
  // a closed dialog is not returned.
  CodePayCheckoutDialog* checkoutDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CodePayCheckoutDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // Starts a purchase; returns once the checkout is open in the "browser".
  void buy(double amount) {
    // Set before the purchase starts, so that a purchaseFinished arriving early is not
    // overwritten.
    busy = true;
    // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
    // Task object. Since opened is never cleared, the wait below works for one purchase per test.
    page->_processPayment(amount);
    waitUntil([&] { return !launcher.opened.empty(); });
  }

  // Members are destroyed in reverse order, so the clock and launcher, which the page holds by
  // address, outlive the frame that owns the page.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  WalletPageLauncher launcher;
  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  QString storeId;
  WalletAdminPage* page = nullptr;  // owned by the store frame
  // What the manual credit dialog would answer; unset means no answer.
  std::optional<WalletManualCredit> credit;
  // True from buy() until purchaseFinished; tests without a purchase leave it false and skip the
  // wait in TearDown.
  bool busy = false;
};

TEST_F(WalletPage, AFreshStoreHasOneEmptyPointsWalletAndOnePage) {
  open();
  EXPECT_FALSE(page->error().has_value());
  EXPECT_EQ(page->totalBalanceLabel()->text(), "0 pts");
  EXPECT_EQ(walletPageTexts(page->balanceContent(), "walletType"), QStringList{"POINTS"});
  EXPECT_EQ(walletPageTexts(page->balanceContent(), "walletBalance"), QStringList{"0 pts"});
  EXPECT_EQ(page->totalLabel()->text(), "Total: 0 transactions");
  EXPECT_EQ(page->pageLabel()->text(), "Page 1 of 1");
  EXPECT_FALSE(page->previousButton()->isEnabled());
  EXPECT_FALSE(page->nextButton()->isEnabled());
  EXPECT_EQ(walletPageTexts(page->transactionsContent(), "walletNoTransactions"), QStringList{"No transactions yet"});
  EXPECT_EQ(harness().query("SELECT wallet_type, balance FROM app_public.store_wallets WHERE store_id = $1::uuid",
                            {storeId}),
            (Json::array({{{"wallet_type", "POINTS"}, {"balance", 0}}})));
  reload();
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.store_wallets WHERE store_id = $1::uuid",
                            {storeId})[0]["n"],
            1)
      << "a reload makes no second wallet";
  EXPECT_EQ(page->manualAddButton(), nullptr) << "a store member is not a super administrator";
  EXPECT_EQ(page->services().size(), 1u) << "the transactional e-mail";
  EXPECT_EQ(walletPageTexts(page->servicesContent(), "walletServiceBadge"), QStringList{"FREE"});
}

// Twenty credits of 10 and a debit of 50 make 21 rows, so the second page holds just the oldest
// credit. Nineteen more credits make 40 rows, exactly two full pages, and a balance of 150 + 190 =
// 340.
TEST_F(WalletPage, TheLedgerPagesByTwentyAndSignsOnlyCredits) {
  addLedger(20);
  addLedger(1, "DEBIT", 50);
  open();
  EXPECT_EQ(page->totalLabel()->text(), "Total: 21 transactions");
  EXPECT_EQ(page->pageLabel()->text(), "Page 1 of 2");
  EXPECT_FALSE(page->previousButton()->isEnabled());
  ASSERT_TRUE(page->nextButton()->isEnabled());
  const QStringList first = walletPageTexts(page->transactionsContent(), "walletTxAmount");
  ASSERT_EQ(first.size(), 20);
  EXPECT_EQ(first[0], "-50 pts") << "newest first";
  EXPECT_EQ(first[1], "+10 pts");
  // The first 21 characters end just after the bullet, which leaves out whatever text follows it.
  EXPECT_EQ(walletPageTexts(page->transactionsContent(), "walletTxBalance")[0].left(21), "Balance: 200 → 150 • ");

  page->nextButton()->click();
  // Checked before any event runs, so the label has to change within the click; the rows are
  // awaited afterwards.
  EXPECT_EQ(page->pageLabel()->text(), "Page 2 of 2") << "the header moves at once";
  waitUntil([&] { return page->transactions().size() == 1; });
  EXPECT_EQ(walletPageTexts(page->transactionsContent(), "walletTxAmount"), QStringList{"+10 pts"});
  EXPECT_TRUE(page->previousButton()->isEnabled());
  EXPECT_FALSE(page->nextButton()->isEnabled());

  addLedger(19);
  reload();
  EXPECT_EQ(page->pageIndex(), 1) << "the page survives a reload";
  EXPECT_EQ(page->totalLabel()->text(), "Total: 40 transactions");
  EXPECT_EQ(page->pageLabel()->text(), "Page 2 of 2");
  EXPECT_EQ(page->transactions().size(), 20u);
  EXPECT_EQ(page->totalBalanceLabel()->text(), "340 pts");
}

TEST_F(WalletPage, ABalanceWithNeitherKeyShowsNothingHeld) {
  // The function is shared by the whole database, so its definition is saved first.
  // pg_get_functiondef returns a complete CREATE OR REPLACE statement that can be run again as it
  // is.
  const Json original = harness().query(
      "SELECT pg_get_functiondef('app_public.get_wallet_balance(uuid)'::regprocedure) AS def");
  harness().query(
      "CREATE OR REPLACE FUNCTION app_public.get_wallet_balance(p_store_id uuid) RETURNS jsonb "
      "LANGUAGE sql AS $$ SELECT '{}'::jsonb $$");
  open();
  // Put back as soon as the page has its reply; the checks below need only what is already shown.
  harness().query(QString::fromStdString(original[0]["def"].get<std::string>()));
  EXPECT_EQ(page->totalBalanceLabel()->text(), "0 pts");
  EXPECT_TRUE(page->balanceContent()->findChildren<QWidget*>("walletCard").isEmpty());
  EXPECT_FALSE(page->balanceContent()->findChildren<QWidget*>("walletNone").isEmpty());
}

TEST_F(WalletPage, APurchaseApprovedOnTheCheckoutPageIsCreditedOnce) {
  open();
  buy(12.34);
  const Json record = harness().query(
      "SELECT amount_usd::text AS usd, points, status FROM app_public.wallet_payments WHERE store_id = $1::uuid",
      {storeId});
  // 12.34 dollars buy 1234 points, 100 to the dollar. The amount is compared as text to keep the
  // decimals exact, and the record is still PENDING because the buyer has not answered.
  EXPECT_EQ(record, (Json::array({{{"usd", "12.34"}, {"points", 1234}, {"status", "PENDING"}}})));
  ASSERT_EQ(walletPageAnswer(launcher.opened[0], "answer=approve"), 200);
  settle();
  EXPECT_EQ(page->lastSnack(), "Successfully purchased 1234 points!");
  waitLoaded();
  EXPECT_EQ(page->totalBalanceLabel()->text(), "1234 pts");
  // Two more loads would reveal a repeated credit, for example as 2468 points.
  reload();
  reload();
  EXPECT_EQ(page->totalBalanceLabel()->text(), "1234 pts");
  EXPECT_EQ(storedBalance(), 1234);
  EXPECT_EQ(walletPageTexts(page->transactionsContent(), "walletTxAmount"), QStringList{"+1234 pts"});
}

TEST_F(WalletPage, AnApprovalAfterTheDialogClosedCountsAtTheLastCheck) {
  open();
  buy(0.5);
  CodePayCheckoutDialog* dialog = nullptr;
  waitUntil([&] { return (dialog = checkoutDialog()) != nullptr; });
  dialog->reject();  // the buyer closed the dialog, then paid in the browser
  // Runs events without moving the clock, so the page's wait for the last check cannot run out
  // before the approval is posted.
  QTest::qWait(20);
  EXPECT_TRUE(busy) << "the page waits for the last check";
  ASSERT_EQ(walletPageAnswer(launcher.opened[0], "answer=approve"), 200);
  settle();
  EXPECT_EQ(page->lastSnack(), "Successfully purchased 50 points!");
  waitLoaded();
  EXPECT_EQ(storedBalance(), 50);
  EXPECT_EQ(page->totalBalanceLabel()->text(), "50 pts");
}

TEST_F(WalletPage, ADeclinedPurchaseShowsNoSuccessAndCreditsNothing) {
  open();
  buy(5);
  ASSERT_EQ(walletPageAnswer(launcher.opened[0], "answer=decline"), 200);
  settle();
  // Rules out only the success text for 500 points and leaves the actual wording open; the stored
  // balance is the firm check.
  EXPECT_NE(page->lastSnack(), "Successfully purchased 500 points!");
  EXPECT_EQ(storedBalance(), 0);
}

TEST_F(WalletPage, OnlyASuperAdministratorCreditsByHand) {
  open();
  ASSERT_EQ(page->manualAddButton(), nullptr);
  credit = WalletManualCredit{"POINTS", "25", ""};
  // Called directly, since there is no button to click: the credit must fail even when the
  // dialog's answer gets through.
  QCoro::waitFor(page->_showAddPointsDialog());
  EXPECT_TRUE(page->lastSnack().startsWith("Failed to add points: ")) << page->lastSnack().toStdString();
  EXPECT_EQ(storedBalance(), 0);

  harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {member->userId});
  // The right is picked up by a load, so the button appears only after this one.
  reload();
  ASSERT_NE(page->manualAddButton(), nullptr);
  EXPECT_TRUE(page->manualAddButton()->isVisible());
  // The member may credit by now, so these answers are turned down for their amount alone: zero, a
  // fraction, nothing typed and a negative number.
  for (const char* bad : {"0", "1.5", "", "-3"}) {
    credit = WalletManualCredit{"POINTS", bad, ""};
    QCoro::waitFor(page->_showAddPointsDialog());
    EXPECT_EQ(page->lastSnack(), "Please enter a valid amount") << bad;
  }
  // Spaces around the amount are dropped, and a blank note is stored as "Manual credit". The total
  // of 25 is the empty POINTS wallet plus 25 in CASHBACK.
  credit = WalletManualCredit{"CASHBACK", " 25 ", "  "};
  QCoro::waitFor(page->_showAddPointsDialog());
  EXPECT_EQ(page->lastSnack(), "Added 25 points to CASHBACK wallet");
  waitLoaded();
  EXPECT_EQ(harness().query("SELECT wallet_type, amount, description, category FROM app_public.wallet_transactions "
                            "WHERE store_id = $1::uuid",
                            {storeId}),
            (Json::array({{{"wallet_type", "CASHBACK"}, {"amount", 25}, {"description", "Manual credit"},
                           {"category", "PURCHASE"}}})));
  EXPECT_EQ(walletPageTexts(page->balanceContent(), "walletType"), (QStringList{"POINTS", "CASHBACK"}));
  EXPECT_EQ(page->totalBalanceLabel()->text(), "25 pts");
  // The row belongs to the user, not to the store, so it is removed here to end the right with the
  // test.
  harness().query("DELETE FROM app_public.super_admins WHERE user_id = $1::uuid", {member->userId});
}

}  // namespace
}  // namespace kestrio
