// The waitlist apps of the demo store, offscreen over the real gateway: the
// guest cover and its sign-in form, then the host's page listing the party.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/apps/waiting/wait_cover_page.h"
#include "app/apps/waiting/wait_cust_page.h"
#include "app/apps/waiting/waitlist_dialog.h"
#include "app/apps/waiting/waitlist_manage_page.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::waitUntil;

QString storeAppWaitlistText(QWidget* root, const char* name) {
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name)))
    if (l->isVisible()) return l->text();
  return {};
}

// Opens the demo store's home as "Counter 1"; its waitlist, or null with the failure said.
WaitlistSession* storeAppWaitlistOpen(DemoProgram& p) {
  p.router->go(QStringLiteral("/s/") + p.storeId);
  if (!p.find<StoreInitPage>({}, 60000)) {
    ADD_FAILURE() << "no store home at " << p.router->location().toStdString();
    return nullptr;
  }
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  if (!boundary || !boundary->session()) {
    ADD_FAILURE() << "no open store";
    return nullptr;
  }
  StoreContext* context = boundary->session()->context();
  if (!waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000)) {
    ADD_FAILURE() << "the station is not Counter 1";
    return nullptr;
  }
  return boundary->providers()->read<WaitlistSession>();
}

TEST(StoreAppWaitlist, AGuestSignsInAtTheCoverAndTheHostSeesTheParty) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  // A store without a name still greets its guests.
  BackendHarness::shared().query("UPDATE app_public.stores SET name = '' WHERE id = $1::uuid", {p.storeId});
  WaitlistSession* waitlist = storeAppWaitlistOpen(p);
  ASSERT_NE(waitlist, nullptr);

  // The demo home's "wait_cust" tile opens the guest cover.
  ASSERT_TRUE(p.tapTile("wait_cust"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  WaitCoverPage* cover = p.find<WaitCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(storeAppWaitlistText(cover, "guestCoverStore"), "Unnamed Store");

  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  WaitCustPage* form = p.find<WaitCustPage>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(storeAppWaitlistText(form, "waitCustWelcome"), "Welcome to Unnamed Store");
  form->nameField()->setText(QStringLiteral("Ada"));
  QTest::keyClicks(form->phoneField(), QStringLiteral("5551234567"));
  form->findChild<QPushButton*>(QStringLiteral("waitCustJoin"))->click();
  ASSERT_TRUE(waitUntil([&] { return waitlist->entries().size() == 1; }, 20000));
  // The form closes itself and the cover waits for the next guest.
  ASSERT_NE(p.find<WaitCoverPage>([](WaitCoverPage* c) { return c->isVisible(); }), nullptr);
  ASSERT_TRUE(waitUntil([&] { return p.frame->findChildren<WaitCustPage*>().isEmpty(); }, 5000));

  p.router->go(QStringLiteral("/s/%1/app/waitinglist").arg(p.storeId));
  WaitlistManagePage* host = p.find<WaitlistManagePage>();
  ASSERT_NE(host, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return storeAppWaitlistText(host, "waitlistName") == "Ada"; }, 10000));
  EXPECT_EQ(storeAppWaitlistText(host, "waitlistPhone").right(14), "(555) 123-4567");
}

// A tap delivered by the running event loop, as the program receives a finger's, so
// whatever it leaves for later runs in the order the program would run it.
void storeAppWaitlistTapInLoop(QWidget* w) {
  QTimer::singleShot(0, w, [w] { testing::tap(w); });
}

TEST(StoreAppWaitlist, TheHostAddsAPartyAndPagesItFromTheHomesTile) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  WaitlistSession* waitlist = storeAppWaitlistOpen(p);
  ASSERT_NE(waitlist, nullptr);

  ASSERT_TRUE(p.tapTile("waitinglist"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  WaitlistManagePage* host = p.find<WaitlistManagePage>();
  ASSERT_NE(host, nullptr) << p.router->location().toStdString();

  // Add Customer: the dialog's answer reaches the page, which writes the row and says so.
  auto* add = p.find<QAbstractButton>([](QAbstractButton* b) { return b->objectName() == "addCustomerButton"; });
  ASSERT_NE(add, nullptr);
  testing::tap(add);
  WaitlistDialog* dialog = p.find<WaitlistDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("addName"))->setText(QStringLiteral("  Grace "));
  QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("addPhone")), QStringLiteral("(555) 987-6543"));
  dialog->findChild<QPlainTextEdit*>(QStringLiteral("addNotes"))->setPlainText(QStringLiteral("window seat"));
  storeAppWaitlistTapInLoop(dialog->findChild<QPushButton*>(QStringLiteral("addSubmit")));
  EXPECT_EQ(p.snackStartingWith(QStringLiteral("Grace")), "Grace (party of 2) added to waitlist");
  const Json rows = BackendHarness::shared().query(
      "SELECT name, phone, party_size, status, notes FROM app_public.waitlist_tb WHERE store_id = $1", {p.storeId});
  ASSERT_TRUE(rows.is_array() && rows.size() == 1u) << rows.dump();
  EXPECT_EQ(rows[0]["name"], "Grace");
  EXPECT_EQ(rows[0]["phone"], "5559876543");
  EXPECT_EQ(rows[0]["party_size"], 2);
  EXPECT_EQ(rows[0]["status"], "WAITING");
  EXPECT_EQ(rows[0]["notes"], "window seat");
  ASSERT_TRUE(waitUntil([&] { return storeAppWaitlistText(host, "waitlistName") == "Grace"; }, 10000));

  // Page, then Send: the text goes out through "send-sms" to the outbox and the page says so.
  auto* page = p.find<QAbstractButton>([](QAbstractButton* b) { return b->objectName() == "pageButton"; });
  ASSERT_NE(page, nullptr);
  testing::tap(page);
  WaitlistDialog* confirm = p.find<WaitlistDialog>([](WaitlistDialog* d) { return d->objectName() == "pageDialog"; });
  ASSERT_NE(confirm, nullptr);
  QPushButton* send = nullptr;
  for (QPushButton* b : confirm->findChildren<QPushButton*>())
    if (b->text() == "Send") send = b;
  ASSERT_NE(send, nullptr);
  storeAppWaitlistTapInLoop(send);
  EXPECT_EQ(p.snackStartingWith(QStringLiteral("SMS")), "SMS sent to Grace");
  Json texts;
  ASSERT_TRUE(waitUntil(
      [&] {
        texts = BackendHarness::shared().query("SELECT recipient, body FROM dev.outbox WHERE channel = 'sms' AND "
                                               "body LIKE 'Hi Grace,%'");
        return texts.is_array() && !texts.empty();
      },
      10000))
      << texts.dump();
  // The guest's number goes out in the sign-in's international form.
  EXPECT_EQ(texts[0]["recipient"], "+15559876543");
  EXPECT_EQ(texts[0]["body"], "Hi Grace, your table is ready at Demo Store! Please check in at the host stand.");
}

}  // namespace
}  // namespace kestrio
