// The store home's marketing tile, offscreen over the real gateway: an e-mail campaign
// with a coupon to the demo store's customers goes to the developer outbox with its
// placeholders filled, and the history, read again on the next opening, shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>

#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/marketing_app.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

// Answers the next modal dialogs as a person would, in turn.
void marketingAnswerDialogs(std::vector<std::function<bool(QWidget*)>> answers) {
  // Shared ownership keeps the answers alive after this function returns, because the dialogs open
  // later and the timer's callback reads the queue then.
  auto queue = std::make_shared<std::vector<std::function<bool(QWidget*)>>>(std::move(answers));
  // Polling from a timer works while a modal dialog runs its own event loop and the code that
  // opened it is still waiting. For that reason the answers must be queued before the click that
  // opens the dialog.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, queue] {
    QWidget* modal = QApplication::activeModalWidget();
    // The tick after the last answer finds the queue empty and removes the timer, so no poll is
    // left to touch dialogs of a later step.
    if (queue->empty()) {
      timer->deleteLater();
      return;
    }
    // An answer leaves the queue when it returns true. One that returns false, for a dialog of
    // another kind, stays in front and is tried again on the next tick.
    if (modal && modal->isVisible() && queue->front()(modal)) queue->erase(queue->begin());
  });
  timer->start(50);
}

// Finds the button by its visible text and reports false for anything but a message box holding
// it, which keeps the caller's queue waiting.
bool marketingClick(QWidget* modal, const QString& text) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  if (!box) return false;
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) {
      b->click();
      // Returns straight after the click, as the click may close the box whose buttons are being
      // walked.
      return true;
    }
  return false;
}

TEST(StoreAppMarketing, ACampaignReachesTheOutboxAndTheHistory) {
  testing::DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto& db = backend::BackendHarness::shared();
  // Eight hex digits that differ from run to run. They go into the phones, addresses and coupon
  // code, so the later queries can pick out this run's rows in a shared database.
  const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
  // The store's customers are exactly these three, one of them without a name.
  db.query(QStringLiteral("DELETE FROM app_public.customer_tb WHERE store_id = $1::uuid"), {p.storeId});
  const QStringList emails{tag + QStringLiteral("a@guest.test"), tag + QStringLiteral("b@guest.test"),
                           tag + QStringLiteral("c@guest.test")};
  // One name with markup to show escaping, one plain name, and an empty one that NULLIF stores as
  // NULL.
  const QStringList names{QStringLiteral("<b>Ann</b>"), QStringLiteral("Bo"), QString()};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO app_public.customer_tb (store_id, phone, name, email) "
                                        "VALUES ($1::uuid, $2, NULLIF($3, ''), $4) RETURNING phone"),
                         {p.storeId, QStringLiteral("555%1%2").arg(tag).arg(i), names[i], emails[i]})
                    .is_array());
  const QString code = QStringLiteral("MK") + tag;
  // The organization is read from the store's own row, so the coupon belongs to the same one. If
  // the store id matched nothing, the insert would return no row and the size check would stop the
  // test.
  const Json coupon = db.query(
      QStringLiteral("INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, value) "
                     "SELECT s.org_id, s.id, $2, 'Spring', 'dollar', 5 FROM app_public.stores s WHERE s.id = $1::uuid "
                     "RETURNING id"),
      {p.storeId, code});
  ASSERT_TRUE(coupon.is_array() && coupon.size() == 1) << coupon.dump();
  // Another store's campaign is not this store's history.
  db.query(QStringLiteral("WITH o AS (INSERT INTO app_public.organizations (name) VALUES ('Other') RETURNING id), "
                          "s AS (INSERT INTO app_public.stores (org_id, name) SELECT id, 'Other' FROM o RETURNING id) "
                          "INSERT INTO app_public.email_log (store_id, status, email_type, recipient, channel) "
                          "SELECT id, 'sent', 'marketing', 'x@other.test', 'email' FROM s"));

  // The store is opened through its home first, because the marketing page is built over an open
  // store.
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  p.router->go(QStringLiteral("/s/%1/app/marketing").arg(p.storeId));
  auto* app = p.find<marketing::MarketingApp>();
  ASSERT_NE(app, nullptr) << p.router->location().toStdString();
  marketing::CampaignCompose* compose = app->compose();
  ASSERT_TRUE(testing::waitUntil([compose] { return !compose->loading(); }, 20000));
  // The customer without a name still counts: an e-mail address is enough here.
  ASSERT_EQ(compose->_eligibleRecipients().size(), 3u);

  // The coupon comes through the picker's own read.
  marketingAnswerDialogs({[&](QWidget* modal) {
    auto* picker = qobject_cast<marketing::CouponPickerDialog*>(modal);
    // Until the picker is the active dialog this answer declines and stays queued.
    if (!picker) return false;
    for (size_t i = 0; i < picker->rows().size(); ++i)
      if (picker->rows()[i]->findChildren<QLabel*>().size() &&
          picker->rows()[i]->findChildren<QLabel*>()[1]->text().startsWith(code))
        picker->choose(static_cast<int>(i));
    // If the picker is still open, because no row began with the code for instance, it is
    // dismissed here. The wait for the coupon below then fails instead of the test hanging on an
    // open dialog.
    if (picker->isVisible()) picker->reject();
    return true;
  }});
  testing::tap(compose->findChild<QPushButton*>(QStringLiteral("campaignAttachCoupon")));
  ASSERT_TRUE(testing::waitUntil([compose] { return compose->coupon().has_value(); }, 20000));

  compose->subjectField()->setText(QStringLiteral("Hello {{customer_name}}"));
  compose->messageField()->setPlainText(
      QStringLiteral("<p>Dear {{customer_name}}, {{store_name}} gives you {{coupon_code}}</p>"));
  // The send asks for confirmation in a message box, so its answer is queued before the button is
  // tapped.
  marketingAnswerDialogs({[](QWidget* modal) { return marketingClick(modal, QStringLiteral("Send Campaign")); }});
  ASSERT_TRUE(compose->sendButton()->isEnabled());
  testing::tap(compose->sendButton());
  // Waits for the start of the message alone, so a campaign with failed mails ends the wait as
  // well and the next check prints its counts.
  ASSERT_TRUE(testing::waitUntil(
      [compose] { return compose->lastSnack().startsWith(QStringLiteral("Campaign sent")); }, 20000));
  EXPECT_EQ(compose->lastSnack(), QStringLiteral("Campaign sent: 3 delivered, 0 failed"));
  EXPECT_FALSE(compose->coupon().has_value());

  // Sorting by recipient puts the a, b and c addresses in the order of the names list, so row i
  // belongs to customer i.
  const Json outbox = db.query(
      QStringLiteral("SELECT recipient, body FROM dev.outbox WHERE channel = 'email' AND recipient LIKE $1 ORDER BY "
                     "recipient"),
      {tag + QStringLiteral("%@guest.test")});
  ASSERT_EQ(outbox.size(), 3u) << outbox.dump();
  const Json store = db.query(QStringLiteral("SELECT name FROM app_public.stores WHERE id = $1::uuid"), {p.storeId});
  const std::string storeName = store[0]["name"];
  // The part of the body that is the same for all three customers; what comes before it differs by
  // name.
  const std::string tail = ", " + storeName + " gives you " + code.toStdString() + "</p>";
  // The name's angle brackets come out as entities while the message's own paragraph tags stay, so
  // filling a placeholder escapes the value and not the template.
  EXPECT_EQ(outbox[0]["body"], "<p>Dear &lt;b&gt;Ann&lt;/b&gt;" + tail);
  EXPECT_EQ(outbox[1]["body"], "<p>Dear Bo" + tail);
  // A missing name is filled with nothing, which gives "Dear , " and then the store's name, with
  // no placeholder left behind.
  EXPECT_EQ(outbox[2]["body"], "<p>Dear " + tail);
  // There is one log row per recipient, and a shared wallet_tx_id ties them together. COUNT
  // DISTINCT skips nulls, so a result of 1 also shows that the id was set.
  const Json log = db.query(
      QStringLiteral("SELECT count(*) AS n, count(DISTINCT wallet_tx_id) AS campaigns FROM app_public.email_log "
                     "WHERE recipient LIKE $1 AND store_id = $2::uuid"),
      {tag + QStringLiteral("%@guest.test"), p.storeId});
  EXPECT_EQ(log[0]["n"], 3);
  EXPECT_EQ(log[0]["campaigns"], 1);

  // The next opening reads the history again.
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr);
  p.router->go(QStringLiteral("/s/%1/app/marketing").arg(p.storeId));
  // The predicate rules out the first opening's page, so the history checked below is one that a
  // new page has read. The old pointer is compared and not dereferenced.
  auto* again = p.find<marketing::MarketingApp>([app](marketing::MarketingApp* a) { return a != app; });
  ASSERT_NE(again, nullptr);
  again->tabs()->setCurrentIndex(1);
  ASSERT_TRUE(testing::waitUntil([again] { return !again->history()->loading(); }, 20000));
  const auto& campaigns = again->history()->campaigns();
  // Three log rows make one campaign, and the other store's row adds none.
  ASSERT_EQ(campaigns.size(), 1u);
  EXPECT_EQ(campaigns[0].recipients, 3);
  EXPECT_EQ(campaigns[0].sent, 3);
  // The history keeps the subject as it was typed, with the placeholder unfilled.
  EXPECT_EQ(campaigns[0].subject, QStringLiteral("Hello {{customer_name}}"));
  EXPECT_TRUE(campaigns[0].couponId.has_value());
}

}  // namespace
}  // namespace kestrio
