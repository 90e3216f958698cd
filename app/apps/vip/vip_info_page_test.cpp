// The VIP page over a loopback backend that answers as the test says: a claim whose
// reply carries no redemption code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/apps/vip/vip_info_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/payments/coupon_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

using supabase::testing::FakeHttpServer;
using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;
using supabase::testing::waitUntil;

// Keeps the bars in the order they were shown, so `shown.back()` is the latest one and an empty
// list means the page has reported nothing yet. The tests wait on that emptiness before reading
// `back()`, which is undefined on an empty vector.
struct VipInfoPageSnacks : SnackSink {
  void showSnackBar(SnackBar snack) override { shown.push_back(std::move(snack)); }
  std::vector<SnackBar> shown;
};

// Several children may share an object name, so the first one not hidden inside `page` wins, and
// nullptr means none qualifies. `isVisibleTo(page)` looks at visibility relative to the page, so
// the answer does not depend on the window itself being on screen.
QPushButton* vipInfoPageButton(QWidget* page, const char* name) {
  for (QPushButton* b : page->findChildren<QPushButton*>(QString::fromLatin1(name)))
    if (b->isVisibleTo(page)) return b;
  return nullptr;
}

// Drives the page from opening through phone lookup to a claim, then clicks the claim button
// again. The backend reports success without a code, and the test pins three results: the success
// bar with nothing after the colon, a single redeem request and no text message.
TEST(VipInfoPage, AClaimWithoutACodeShowsAnEmptyCodeAndIsNotMadeAgain) {
  FakeHttpServer server([](const RecordedRequest& r) -> FakeResponse {
    const QByteArray path = r.path();
    // `success` is true but the row has no code field; this is the reply the whole test turns on.
    if (path == "/rest/v1/rpc/coupon_redeem") return {200, R"([{"success":true,"message":"Coupon redeemed"}])"};
    if (path == "/rest/v1/customer_tb") return {200, R"([{"phone":"5551234567","checkin":3,"point":20}])"};
    // The id matches the one stored in the customer document below. Type `free` has no threshold
    // in `redemptionCard`, so the customer's 3 check-ins and 20 points play no part in
    // eligibility.
    if (path == "/rest/v1/coupon_tb") return {200, R"([{"id":"c1","code":"PIE","name":"Free pie","type":"free"}])"};
    if (path == "/rest/v1/coupon_redemption_tb") return {200, "[]"};
    return {200, R"({"ok":true})"};
  });
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  // Declared before the context that opens a file in it: locals die in reverse order, so the
  // directory is removed only after the context is gone.
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  StoreContext context(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"), storeBackend);
  ASSERT_TRUE(awaitTask(context.load()).ok());
  JsonPath path{"data"};
  // The coupon reference has to be stored before the page is built, because the test expects the
  // lookup made on opening to end with a coupon object.
  ASSERT_TRUE(awaitTask(context.documents().customer().set_curr_and_save(
                            std::move(path), Json{{"redemption_coupon", {{"id", "c1"}}}}))
                  .ok());
  CouponService coupons(QStringLiteral("org-1"), QStringLiteral("s1"), client);
  VipInfoPageSnacks snacks;
  int texts = 0;
  // The deps carry raw pointers to locals. `page` is declared after all of them and so is
  // destroyed first; moving its declaration up would leave it with dangling pointers.
  VipInfoDeps deps;
  deps.store = &context;
  deps.client = &client;
  deps.coupons = &coupons;
  deps.snacks = &snacks;
  // Counts the calls, so `texts` still being 0 at the end shows that the page never asked for a
  // message to be sent.
  deps.sendSms = [&](QString, QString) -> QCoro::Task<std::optional<QString>> {
    ++texts;
    co_return std::nullopt;
  };
  VipInfoPage page(QStringLiteral("s1"), std::move(deps));
  page.resize(480, 900);
  page.show();
  // `couponLookupDone()` tells only that the lookup ended, so the next line separately checks that
  // it produced a coupon.
  ASSERT_TRUE(waitUntil([&] { return page.couponLookupDone(); }, 5000));
  ASSERT_TRUE(page.redemptionCoupon().is_object());

  page.phoneField()->setText(QStringLiteral("(555) 123-4567"));
  vipInfoPageButton(&page, "vipInfoLookup")->click();
  ASSERT_TRUE(waitUntil([&] { return !page.result().is_null(); }, 5000));
  // The button is fetched only once the result is in, and fetched again after the claim, rather
  // than trusting a pointer across changes of the page.
  QPushButton* redeem = vipInfoPageButton(&page, "vipInfoRedeem");
  ASSERT_NE(redeem, nullptr);
  EXPECT_TRUE(redeem->isEnabled()) << "a discount kind is always eligible";
  redeem->click();
  ASSERT_TRUE(waitUntil([&] { return !snacks.shown.empty(); }, 5000));
  EXPECT_EQ(snacks.shown.back().message, "Redeemed! Code: ");
  EXPECT_EQ(snacks.shown.back().background, QColor(0x4C, 0xAF, 0x50));

  // The control stays, and does nothing more on this page.
  redeem = vipInfoPageButton(&page, "vipInfoRedeem");
  ASSERT_NE(redeem, nullptr);
  redeem->click();
  // Gives work queued by the second click a chance to run before the requests are counted; the
  // expected 1 is the first click's claim.
  QCoreApplication::processEvents();
  EXPECT_EQ(server.countPath("/rest/v1/rpc/coupon_redeem"), 1);
  EXPECT_EQ(texts, 0) << "no code, no text";
}


// A failed check-in must leave the form usable: a red bar, no result, the typed phone unchanged
// and the button enabled again.
TEST(VipInfoPage, ACheckInTheBackendDoesNotCountIsToldInRed) {
  FakeHttpServer server([](const RecordedRequest& r) -> FakeResponse {
    // Only the check-in fails. The other paths answer with an empty list, so the lookup on opening
    // can finish before the form is used.
    if (r.path() == "/rest/v1/rpc/vip_checkin") return {503, R"({"message":"upstream unavailable"})"};
    return {200, "[]"};
  });
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  StoreContext context(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"), storeBackend);
  ASSERT_TRUE(awaitTask(context.load()).ok());
  CouponService coupons(QStringLiteral("org-1"), QStringLiteral("s1"), client);
  VipInfoPageSnacks snacks;
  VipInfoDeps deps;
  deps.store = &context;
  deps.client = &client;
  deps.coupons = &coupons;
  deps.snacks = &snacks;
  VipInfoPage page(QStringLiteral("s1"), std::move(deps));
  page.resize(480, 900);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return page.couponLookupDone(); }, 5000));

  page.phoneField()->setText(QStringLiteral("(555) 123-4567"));
  vipInfoPageButton(&page, "vipInfoCheckIn")->click();
  // Both halves are needed. The count reaches 1 when the server has the request, possibly before
  // the page has handled the reply, while `busy()` alone could be false before the request has
  // gone out.
  ASSERT_TRUE(waitUntil([&] { return server.countPath("/rest/v1/rpc/vip_checkin") == 1 && !page.busy(); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return !snacks.shown.empty(); }, 5000));
  EXPECT_EQ(snacks.shown.back().message, "Check-in failed. Please try again.");
  EXPECT_EQ(snacks.shown.back().background, QColor(0xF4, 0x43, 0x36));
  EXPECT_TRUE(page.result().is_null()) << "the form stays for another try";
  EXPECT_EQ(page.phoneField()->text(), "(555) 123-4567");
  EXPECT_TRUE(vipInfoPageButton(&page, "vipInfoCheckIn")->isEnabled());
}

}  // namespace
}  // namespace kestrio
