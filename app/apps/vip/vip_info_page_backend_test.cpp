// The VIP page over the real gateway: check-ins with a moved clock, lookups, the
// redemption card and its claim (the backend's eligibility rule included) and the texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/vip/vip_info_page.h"
#include "app/shell/app_bar.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/coupon_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

const QColor kVipGreen(0x4C, 0xAF, 0x50);
const QColor kVipOrange(0xFF, 0x98, 0x00);
const QColor kVipRed(0xF4, 0x43, 0x36);

struct VipSnacks : SnackSink {
  void showSnackBar(SnackBar snack) override { shown.push_back(std::move(snack)); }
  QString last() const { return shown.empty() ? QString() : shown.back().message; }
  std::optional<QColor> lastColour() const { return shown.empty() ? std::nullopt : shown.back().background; }
  std::vector<SnackBar> shown;
};

std::string vipField(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows.at(0).contains(key)) return {};
  const Json& v = rows.at(0).at(key);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// One store with its member, a store context holding the "customer" settings and the
// store's coupon service; each page made here is shown at phone size.
struct VipStore {
  Member member;
  QString storeId;
  QString orgId;
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  std::unique_ptr<StoreContext> context;
  std::unique_ptr<CouponService> coupons;
  VipSnacks snacks;
  QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
  std::vector<QString> asked, went;
  int closed = 0;
  std::vector<std::pair<QString, QString>> texts;  // sent through `failingSms`
  bool failSms = false;

  explicit VipStore(const char* who) : member(signIn(who)) {
    storeId = createStore({&member});
    orgId = QString::fromStdString(vipField(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
    storeBackend.storeRow = Json{{"id", storeId.toStdString()}, {"name", "Kiko Reno"}};
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId,
                                             storeBackend);
    EXPECT_TRUE(awaitTask(context->load()).ok());
    coupons = std::make_unique<CouponService>(orgId, storeId, *member.client);
  }
  void settings(Json data) {
    JsonPath path{"data"};
    EXPECT_TRUE(awaitTask(context->documents().customer().set_curr_and_save(std::move(path), std::move(data))).ok());
  }
  void seedCustomer(const char* phone, int checkins, int points) {
    harness().query("INSERT INTO app_public.customer_tb (store_id, phone, name, checkin, point, last_visit) VALUES "
                    "($1::uuid, $2, 'Ann', $3::int, $4::int, $5::timestamptz)",
                    {storeId, phone, QString::number(checkins), QString::number(points),
                     now.addDays(-3).toString(Qt::ISODate)});
  }
  QString seedCoupon(const char* code, const char* type, const char* value, const char* name = "Free pie") {
    return QString::fromStdString(vipField(
        harness().query("INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, value) VALUES "
                        "($1::uuid, $2::uuid, $3, $4, $5, $6::numeric) RETURNING id::text",
                        {orgId, storeId, code, name, type, value}),
        "id"));
  }
  Json customer(const char* phone) {
    const Json rows = harness().query(
        "SELECT checkin, point FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = $2", {storeId, phone});
    return rows.is_array() && !rows.empty() ? rows.at(0) : Json();
  }
  Json outbox() {
    return harness().query("SELECT recipient, body FROM dev.outbox WHERE store_id = $1 ORDER BY id", {storeId});
  }
  std::unique_ptr<VipInfoPage> page(bool textsThroughGateway = true) {
    VipInfoDeps deps;
    deps.store = context.get();
    deps.client = member.client.get();
    deps.coupons = coupons.get();
    deps.snacks = &snacks;
    deps.requestAccess = [this](QString key) -> QCoro::Task<bool> {
      asked.push_back(key);
      co_return false;
    };
    deps.go = [this](const QString& route) { went.push_back(route); };
    deps.close = [this] { ++closed; };
    deps.now = [this] { return now; };
    if (!textsThroughGateway)
      deps.sendSms = [this](QString phone, QString body) -> QCoro::Task<std::optional<QString>> {
        texts.emplace_back(phone, body);
        if (failSms) co_return QStringLiteral("gateway down");
        co_return std::nullopt;
      };
    auto p = std::make_unique<VipInfoPage>(storeId, std::move(deps));
    p->resize(480, 900);
    p->show();
    EXPECT_TRUE(waitUntil([&] { return p->couponLookupDone(); }, 15000));
    return p;
  }
};

// The page draws a new body for each change and drops the old one later: only what
// shows counts.
template <typename W>
std::vector<W*> vipShown(QWidget* page, const char* name) {
  std::vector<W*> out;
  for (W* w : page->findChildren<W*>(QString::fromLatin1(name)))
    if (w->isVisibleTo(page)) out.push_back(w);
  return out;
}
QPushButton* vipButton(QWidget* page, const char* name) {
  const auto shown = vipShown<QPushButton>(page, name);
  return shown.empty() ? nullptr : shown.front();
}
QString vipLabel(QWidget* page, const char* name) {
  const auto shown = vipShown<QLabel>(page, name);
  return shown.empty() ? QString() : shown.front()->text();
}

void vipType(VipInfoPage& page, const char* phone) {
  page.phoneField()->clear();
  QTest::keyClicks(page.phoneField(), QString::fromLatin1(phone));
}

// Clicks and waits for what the click started to finish.
void vipClick(VipInfoPage& page, const char* name, const std::function<bool()>& done) {
  QPushButton* b = vipButton(&page, name);
  ASSERT_NE(b, nullptr) << name;
  ASSERT_TRUE(b->isEnabled()) << name;
  b->click();
  ASSERT_TRUE(waitUntil(done, 15000)) << name;
}

class VipInfoBackend : public events_test::BackendTest {};

TEST_F(VipInfoBackend, CheckInsAndLookupsShowWhatTheServicesAnswer) {
  VipStore s("vip-checkin");
  s.settings(Json{{"click2point", "10"}, {"frequency", "1"}});
  s.seedCustomer("5551230000", 0, 40);
  const auto checkins = [&] {
    return vipField(harness().query("SELECT count(*) AS n FROM app_public.customer_checkin_tb WHERE store_id = $1::uuid",
                                    {s.storeId}),
                    "n");
  };

  // Nine digits: the message, no call, the controls stay enabled.
  for (const char* control : {"vipInfoCheckIn", "vipInfoLookup"}) {
    auto page = s.page();
    vipType(*page, "555123456");
    EXPECT_EQ(page->phoneField()->text(), "(555) 123-456");
    vipButton(page.get(), control)->click();
    EXPECT_EQ(s.snacks.last(), "Please enter a valid 10-digit phone number") << control;
    EXPECT_FALSE(s.snacks.lastColour()) << "the theme's own colour";
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(vipButton(page.get(), "vipInfoCheckIn")->isEnabled());
    EXPECT_TRUE(page->result().is_null());
  }
  EXPECT_EQ(checkins(), "0");

  // A phone seen for the first time: the visit, no points earned line.
  {
    auto page = s.page();
    vipType(*page, "5559990000");
    QTest::keyClick(page->phoneField(), Qt::Key_Return);
    QTest::keyClick(page->phoneField(), Qt::Key_Return);  // ignored while the first runs
    ASSERT_TRUE(waitUntil([&] { return !page->result().is_null(); }, 15000));
    EXPECT_EQ(checkins(), "1") << "Enter during the check-in started nothing";
    EXPECT_EQ(vipLabel(page.get(), "vipInfoHeading"), "Check-In Successful!");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoPhoneShown"), "(555) 999-0000");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoAwarded"), "");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoCheckInsValue"), "1");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoPointsValue"), "0");
  }

  // A known customer: click2point on top of the procedure's balance.
  {
    auto page = s.page();
    vipType(*page, "5551230000");
    vipClick(*page, "vipInfoCheckIn", [&] { return !page->result().is_null(); });
    EXPECT_EQ(vipLabel(page.get(), "vipInfoAwarded"), "+10 points earned!");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoPointsValue"), "50");
    EXPECT_EQ(s.customer("5551230000")["point"], 50);
    EXPECT_EQ(s.snacks.shown.size(), 2u) << "a check-in that goes ahead shows no message";
  }

  // Again within a day: too soon, field emptied, the form stays.
  {
    s.now = s.now.addSecs(3600);
    harness().query("UPDATE app_public.customer_tb SET last_visit = $2::timestamptz WHERE store_id = $1::uuid",
                    {s.storeId, s.now.addSecs(-3600).toString(Qt::ISODate)});
    auto page = s.page();
    vipType(*page, "5551230000");
    vipClick(*page, "vipInfoCheckIn", [&] { return !page->busy(); });
    EXPECT_EQ(s.snacks.last(), "Please wait 1 more day before checking in again");
    EXPECT_EQ(s.snacks.lastColour(), kVipOrange);
    EXPECT_TRUE(page->phoneField()->text().isEmpty());
    EXPECT_TRUE(page->result().is_null());
    EXPECT_EQ(s.customer("5551230000")["point"], 50) << "nothing written";
  }

  // Lookups: unknown, then known; nothing written either way.
  {
    auto page = s.page();
    vipType(*page, "5550000001");
    vipClick(*page, "vipInfoLookup", [&] { return !page->busy(); });
    EXPECT_EQ(s.snacks.last(), "No rewards found for this number");
    EXPECT_EQ(s.snacks.lastColour(), kVipOrange);
    EXPECT_TRUE(page->result().is_null());
    vipType(*page, "5551230000");
    vipClick(*page, "vipInfoLookup", [&] { return !page->result().is_null(); });
    EXPECT_TRUE(page->rewardsOnly());
    EXPECT_EQ(vipLabel(page.get(), "vipInfoHeading"), "My Rewards");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoAwarded"), "");
    EXPECT_EQ(vipLabel(page.get(), "vipInfoPointsValue"), "50");
    EXPECT_EQ(s.customer("5551230000")["point"], 50);
  }
  EXPECT_EQ(checkins(), "2");

  // The back arrow asks for the page's key; refused, the page stays.
  auto page = s.page();
  emit page->appBar()->backRequested();
  ASSERT_TRUE(waitUntil([&] { return !s.asked.empty(); }, 5000));
  EXPECT_EQ(s.asked.back(), "vip_info_exit");
  EXPECT_TRUE(s.went.empty());
  EXPECT_TRUE(page->isVisible());
}

TEST_F(VipInfoBackend, TheRedemptionCardClaimsTheRewardOncePerThreshold) {
  VipStore s("vip-redeem");
  const QString pie = s.seedCoupon("VIPPIE", "checkin", "5");
  s.settings(Json{{"frequency", "0"}, {"redemption_coupon", {{"id", pie.toStdString()}, {"code", "VIPPIE"}}}});
  s.seedCustomer("5551230000", 0, 7);
  // Four earlier visits: the fifth is this page's.
  for (int i = 0; i < 4; ++i)
    harness().query("INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES ($1::uuid, "
                    "'5551230000', '2026-03-01')",
                    {s.storeId});
  // Two coupons the guest already holds, newest first.
  const QString other = s.seedCoupon("TENOFF", "dollar", "10", "Ten off");
  harness().query("INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone, "
                  "created_at) VALUES ($1::uuid, $2::uuid, $3::uuid, 'OLD1', '5551230000', now() - interval '2 days'), "
                  "($1::uuid, $2::uuid, $3::uuid, 'NEW2', '5551230000', now() - interval '1 day')",
                  {s.orgId, other, s.storeId});

  auto page = s.page(false);
  ASSERT_TRUE(page->redemptionCoupon().is_object());
  vipType(*page, "5551230000");
  vipClick(*page, "vipInfoCheckIn", [&] { return !page->activeRedemptions().empty(); });
  EXPECT_EQ(vipLabel(page.get(), "vipInfoCheckInsValue"), "5");
  ASSERT_EQ(page->activeRedemptions().size(), 2u);
  const auto codes = vipShown<QLabel>(page.get(), "vipInfoCouponCode");
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0]->text(), "NEW2");
  EXPECT_EQ(codes[1]->text(), "OLD1");
  EXPECT_EQ(vipLabel(page.get(), "vipInfoRedemptionProgress"), "5 / 5 check-ins");
  EXPECT_EQ(vipButton(page.get(), "vipInfoRedeem")->text(), "🎁  Redeem Now");

  vipClick(*page, "vipInfoRedeem", [&] { return vipButton(page.get(), "vipInfoRedeem") == nullptr; });
  const std::string code = vipField(
      harness().query("SELECT redemption_code FROM app_public.coupon_redemption_tb r JOIN app_public.coupon_tb c ON "
                      "c.id = r.coupon_id WHERE c.code = 'VIPPIE'",
                      {}),
      "redemption_code");
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(vipLabel(page.get(), "vipInfoRedemptionCode"), QString::fromStdString(code));
  EXPECT_EQ(s.snacks.last(), QStringLiteral("Redeemed! Code: %1").arg(QString::fromStdString(code)));
  EXPECT_EQ(s.snacks.lastColour(), kVipGreen);
  // The tiles now show the record's counters.
  EXPECT_EQ(vipLabel(page.get(), "vipInfoCheckInsValue"), "0");
  EXPECT_EQ(vipLabel(page.get(), "vipInfoPointsValue"), "17");
  ASSERT_TRUE(waitUntil([&] { return !s.texts.empty(); }, 5000));
  EXPECT_EQ(s.texts.back().first, "5551230000");
  EXPECT_EQ(s.texts.back().second,
            QStringLiteral("You redeemed \"Free pie\" at Kiko Reno! Your redemption code: %1. Show this code to claim "
                           "your reward.")
                .arg(QString::fromStdString(code)));
  EXPECT_EQ(page->activeRedemptions().size(), 2u) << "the list is not read again";
  EXPECT_EQ(s.customer("5551230000"), (Json{{"checkin", 0}, {"point", 17}})) << "no counter changes";

  // The same guest again: the device still sees 5 of 5, the backend wants 10.
  auto again = s.page(false);
  vipType(*again, "5551230000");
  vipClick(*again, "vipInfoCheckIn", [&] { return !again->result().is_null(); });
  std::size_t before = s.snacks.shown.size();
  vipClick(*again, "vipInfoRedeem", [&] { return s.snacks.shown.size() == before + 1; });
  EXPECT_EQ(s.snacks.last(), "Not eligible yet") << "six visits";
  EXPECT_EQ(s.snacks.lastColour(), kVipRed);
  EXPECT_TRUE(vipButton(again.get(), "vipInfoRedeem")->isEnabled()) << "enabled again";
  for (int i = 0; i < 3; ++i)
    harness().query("INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES ($1::uuid, "
                    "'5551230000', '2026-03-02')",
                    {s.storeId});
  before = s.snacks.shown.size();
  vipClick(*again, "vipInfoRedeem", [&] { return s.snacks.shown.size() == before + 1; });
  EXPECT_EQ(s.snacks.last(), "Not eligible yet") << "nine visits";
  harness().query("INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES ($1::uuid, "
                  "'5551230000', '2026-03-03')",
                  {s.storeId});
  vipClick(*again, "vipInfoRedeem", [&] { return s.snacks.last().startsWith("Redeemed! Code: "); });

  // A voided redemption no longer raises the bar.
  harness().query("UPDATE app_public.coupon_redemption_tb r SET voided = true FROM app_public.coupon_tb c "
                  "WHERE c.id = r.coupon_id AND c.code = 'VIPPIE'",
                  {});
  const CouponResult afterVoid = awaitTask(s.coupons->redeemCoupon("VIPPIE", "5551230000"));
  EXPECT_TRUE(afterVoid.success) << afterVoid.message;
  EXPECT_EQ(s.customer("5551230000"), (Json{{"checkin", 0}, {"point", 27}})) << "only the second visit's award";
}

TEST_F(VipInfoBackend, TheBackendRefusesAPointsRewardBelowItsThreshold) {
  VipStore s("vip-points");
  s.seedCoupon("PTS100", "points", "100", "Mug");
  s.seedCustomer("5551230000", 0, 99);
  // 99 points, then 100; a phone without a record has no points; a claim without a phone
  // is not the VIP page's and keeps its old rule.
  EXPECT_EQ(awaitTask(s.coupons->redeemCoupon("PTS100", "5551230000")).message, "Not eligible yet");
  EXPECT_EQ(awaitTask(s.coupons->redeemCoupon("PTS100", "5550000009")).message, "Not eligible yet");
  harness().query("UPDATE app_public.customer_tb SET point = 100 WHERE store_id = $1::uuid", {s.storeId});
  const CouponResult ok = awaitTask(s.coupons->redeemCoupon("PTS100", "5551230000"));
  EXPECT_TRUE(ok.success) << ok.message;
  EXPECT_EQ(s.customer("5551230000")["point"], 100) << "points are not taken off";
  EXPECT_EQ(awaitTask(s.coupons->redeemCoupon("PTS100", "5551230000")).message, "Not eligible yet")
      << "the second one needs 200";
  EXPECT_TRUE(awaitTask(s.coupons->redeemCoupon("PTS100", "")).success);
}

TEST_F(VipInfoBackend, CardsTextsAndTheDoneButton) {
  VipStore s("vip-texts");
  s.seedCustomer("5551230000", 2, 30);

  // No redemption coupon configured, then one that was deleted: no card.
  for (const Json& chosen : {Json(), Json{{"id", "00000000-0000-0000-0000-000000000000"}}}) {
    s.settings(Json{{"redemption_coupon", chosen}});
    auto page = s.page(false);
    vipType(*page, "5551230000");
    vipClick(*page, "vipInfoLookup", [&] { return !page->result().is_null(); });
    EXPECT_TRUE(page->redemptionCoupon().is_null());
    EXPECT_TRUE(vipShown<QWidget>(page.get(), "vipInfoRedemptionCard").empty());
    EXPECT_NE(vipButton(page.get(), "vipInfoDone"), nullptr) << "the rest of the view is there";
  }

  // Threshold not reached: a grey card and a disabled control with the progress.
  const QString pie = s.seedCoupon("VIPPIE", "checkin", "5");
  s.settings(Json{{"redemption_coupon", {{"id", pie.toStdString()}}}});
  {
    auto page = s.page(false);
    vipType(*page, "5551230000");
    vipClick(*page, "vipInfoLookup", [&] { return !page->result().is_null(); });
    const auto cards = vipShown<QWidget>(page.get(), "vipInfoRedemptionCard");
    ASSERT_EQ(cards.size(), 1u);
    QWidget* card = cards.front();
    EXPECT_FALSE(card->property("eligible").toBool());
    EXPECT_EQ(vipButton(page.get(), "vipInfoRedeem")->text(), "🎁  2 / 5 check-ins");
    EXPECT_FALSE(vipButton(page.get(), "vipInfoRedeem")->isEnabled());

    // The rewards text: a failure enables the control again, a success leaves it "Sent!".
    s.failSms = true;
    vipClick(*page, "vipInfoSms", [&] { return s.snacks.last() == "Failed to send. Please try again."; });
    EXPECT_EQ(s.snacks.lastColour(), kVipRed);
    EXPECT_TRUE(vipButton(page.get(), "vipInfoSms")->isEnabled());
    s.failSms = false;
    vipClick(*page, "vipInfoSms", [&] { return s.snacks.last() == "Rewards info sent to your phone!"; });
    EXPECT_EQ(s.snacks.lastColour(), kVipGreen);
    EXPECT_EQ(vipButton(page.get(), "vipInfoSms")->text(), "✔  Sent!");
    EXPECT_FALSE(vipButton(page.get(), "vipInfoSms")->isEnabled());
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts.back().second,
              "Hi! Your rewards at Kiko Reno: 2 check-ins, 30 points. Keep visiting to earn more!");

    vipButton(page.get(), "vipInfoDone")->click();
    EXPECT_EQ(s.closed, 1);
    EXPECT_TRUE(page->activeRedemptions().empty());
  }

  // Through the gateway's "send-sms": the outbox holds the text for the phone.
  auto page = s.page(true);
  vipType(*page, "5551230000");
  vipClick(*page, "vipInfoLookup", [&] { return !page->result().is_null(); });
  vipClick(*page, "vipInfoSms", [&] {
    QPushButton* b = vipButton(page.get(), "vipInfoSms");
    return b && !b->isEnabled() && b->text() == "✔  Sent!";
  });
  const Json outbox = s.outbox();
  ASSERT_EQ(outbox.size(), 1u) << outbox.dump();
  EXPECT_NE(outbox.at(0).at("recipient").dump().find("5551230000"), std::string::npos) << outbox.dump();
}

}  // namespace
}  // namespace kestrio
