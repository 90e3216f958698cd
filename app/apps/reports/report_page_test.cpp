/*
 * Drives a ReportsPage over a temporary store with a fake backend and report reader, a fixed clock
 * and, unless a case asks for the real dialog, a scripted PIN pad. The cases cover authorisation
 * per report, the change of layout with the width, the shared date and the registered bar actions.
 * Much of the page's work is deferred to the event loop, so the tests wait between an action and
 * its check. The last case renders several reports in two themes and can save the pictures.
 */
#include "app/apps/reports/report_page.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/apps/reports/test/fake_report_reader.h"
#include "app/apps/reports/views/report_panel_base.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/reports/report_reads.h"
#include "app/shell/app_bar.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"
#include <QDir>
#include <QVBoxLayout>

namespace kestrio::reports {
namespace {

const QDateTime kReportsNow(QDate(2026, 3, 10), QTime(12, 0));

// One store: "boss" (ADMIN, PIN 1111) and "sam", whose group lists only server_performance.
struct ReportsPageStore {
  ReportsPageStore() {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    context->documents().users().set_curr(
        {"data"}, Json{{"boss", {{"kind", "EMPLOYEE"}, {"type", "ADMIN"}, {"first_name", "Bo"}, {"code", "1111"}}},
                       {"sam", {{"kind", "EMPLOYEE"}, {"first_name", "Sam"}, {"code", "3333"}}},
                       {"grp", {{"kind", "GROUP"}, {"subs", {"sam"}}, {"apps", {"server_performance"}}}}});
  }
  // Without a value the flag is removed altogether, which lets a test tell an absent flag from a
  // present one. The other workflow data is read first and written back unchanged.
  void authReport(std::optional<Json> value) {
    Json data = context->documents().workflow().curr({"data"});
    if (!data.is_object()) data = Json::object();
    if (value)
      data["auth_report"] = *value;
    else
      data.erase("auth_report");
    context->documents().workflow().set_curr({"data"}, data);
  }
  // A null id leaves the store without a current server.
  void server(const char* id) { (void)awaitTask(context->setServer(id ? std::optional<QString>(id) : std::nullopt)); }

  // The scripted pad notes the key it was asked for and returns padAnswer, whose empty default
  // stands for a dismissal. With injectPad false the page opens its own dialog. The page refers to
  // members of this fixture, so the fixture must outlive it.
  std::unique_ptr<ReportsPage> page(bool injectPad = true, QWidget* parent = nullptr) {
    ReportsPageDeps deps;
    deps.store = context.get();
    deps.reader = &reader;
    deps.now = [] { return kReportsNow; };
    deps.label = [](const QString& key) {
      static const QMap<QString, QString> labels{{"daily_dashboard", "Daily Dashboard"},
                                                 {"statement", "Statement"},
                                                 {"daily_detail_void", "Voided Order"},
                                                 {"timecard_report", "Time Card Report"},
                                                 {"batch", "Batch"},
                                                 {"tip_transactions", "Tip Transactions"},
                                                 {"qr_tips", "QR Tips"},
                                                 {"server_tip", "Server Tip"},
                                                 {"room_tip", "Room Tip"},
                                                 {"server_performance", "Server Performance"},
                                                 {"hour_performance", "Hourly Performance"},
                                                 {"daily_dashboard_by_station", "Daily Dashboard by Station"}};
      // A key not in the table comes back unchanged. That holds for "refresh", so the page falls
      // back to its English tooltip "Refresh".
      return labels.value(key, key);
    };
    if (injectPad)
      deps.pinPad = [this](QWidget*, QString key) -> QCoro::Task<std::optional<QString>> {
        padKeys << key;
        co_return padAnswer;
      };
    auto p = std::make_unique<ReportsPage>(QStringLiteral("s1"), std::move(deps), [] {}, parent);
    // 900 pixels lie above kWide, so a page starts with the side list unless the test changes its
    // size.
    p->resize(900, 700);
    return p;
  }

  // The directory and the backend are declared before the context, which is built from both, so
  // they are created before it and destroyed after it.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  testing::FakeReportReader reader;
  QStringList padKeys;
  std::optional<QString> padAnswer;
};

// Visibility is checked besides presence: a replaced body lives on, hidden, until its deferred
// deletion, and its notice must not count.
QString reportsPageBodyText(const ReportsPage& page) {
  auto* notice = page.findChild<QLabel*>(QStringLiteral("reportsAuthRequired"));
  return notice && notice->isVisibleTo(&page) ? notice->text() : QString();
}

struct AuthSettingCase {
  const char* name;
  std::optional<Json> authReport;
  bool asks;
};

// No server is set and the scripted pad gives no answer, so the one case that asks is also
// refused: a single request for daily_dashboard, the notice on view and no report built.
TEST(ReportsPage, AuthorisationOnlyWhenAuthReportIsTrue) {
  const AuthSettingCase cases[] = {
      {"absent", std::nullopt, false},
      {"text true", Json("true"), false},
      {"number one", Json(1), false},
      {"true", Json(true), true},
  };
  for (const auto& c : cases) {
    ReportsPageStore store;
    store.authReport(c.authReport);
    auto page = store.page();
    page->show();
    // Never during the first build: the pad comes after the first frame.
    EXPECT_TRUE(store.padKeys.isEmpty()) << c.name;
    // Gives the zero timer started by the first rebuild the chance to run the check.
    QTest::qWait(20);
    EXPECT_EQ(page->authorized(), !c.asks) << c.name;
    EXPECT_EQ(store.padKeys, c.asks ? QStringList{"daily_dashboard"} : QStringList{}) << c.name;
    EXPECT_EQ(reportsPageBodyText(*page), c.asks ? "Authorization required" : "") << c.name;
    EXPECT_EQ(page->detail() != nullptr, !c.asks) << c.name;
  }
}

TEST(ReportsPage, AdminServerOpensAtOnce) {
  ReportsPageStore store;
  store.authReport(Json(true));
  store.server("boss");
  auto page = store.page();
  page->show();
  // Even for an admin the first build shows the notice, since access is granted only in the
  // deferred _selectTab; hence the wait before the checks.
  QTest::qWait(20);
  EXPECT_TRUE(page->authorized());
  EXPECT_TRUE(store.padKeys.isEmpty());
  EXPECT_EQ(page->appBar()->title(), "Daily Dashboard");
}

TEST(ReportsPage, PadTitledForTheKeyAndDismissalKeepsTheNotice) {
  ReportsPageStore store;
  store.authReport(Json(true));
  store.server("sam");
  // This case uses the page's own dialog. The group of sam does not list daily_dashboard, so the
  // dialog must open.
  auto page = store.page(false);
  page->show();
  PinPadSheet* sheet = nullptr;
  // The pad appears only after the first frame and is found as a child of the page.
  ASSERT_TRUE(testing::waitUntil([&] { return (sheet = page->findChild<PinPadSheet*>()) != nullptr; }));
  bool titled = false;
  for (auto* label : sheet->findChildren<QLabel*>()) titled = titled || label->text() == "Daily Dashboard";
  EXPECT_TRUE(titled);
  QTest::keyClick(sheet, Qt::Key_Escape);
  // The flag falls only when the page has taken up the pad's answer, so it marks the moment at
  // which the refusal has been handled.
  ASSERT_TRUE(testing::waitUntil([&] { return !page->promptPending(); }));
  EXPECT_FALSE(page->authorized());
  EXPECT_EQ(reportsPageBodyText(*page), "Authorization required");
  // The bar holds the title and the back arrow only.
  EXPECT_TRUE(page->appBar()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size() <= 1);
}

TEST(ReportsPage, EverySwitchIsCheckedAgainstItsOwnKey) {
  ReportsPageStore store;
  store.authReport(Json(true));
  store.server("sam");
  // The pad lets boss in, but sam remains the store's current server, so the switches below are
  // still judged by sam's rights.
  store.padAnswer = QStringLiteral("boss");
  auto page = store.page();
  page->show();
  ASSERT_TRUE(testing::waitUntil([&] { return page->authorized(); }));
  EXPECT_EQ(store.padKeys, QStringList{"daily_dashboard"});
  // sam's own group lists server_performance: no pad.
  QCoro::waitFor(page->_selectTab(9));
  EXPECT_EQ(page->selectedIndex(), 9);
  EXPECT_EQ(store.padKeys.size(), 1);
  // Kept for comparison by address: a refused switch must leave this very view in place, not an
  // equal one built anew.
  QWidget* servers = page->detail();
  // hour_performance is not sam's: the pad asks for it and a dismissal keeps the report.
  store.padAnswer.reset();
  QCoro::waitFor(page->_selectTab(10));
  EXPECT_EQ(store.padKeys.last(), "hour_performance");
  EXPECT_EQ(page->selectedIndex(), 9);
  EXPECT_EQ(page->detail(), servers);
  EXPECT_EQ(page->appBar()->title(), "Server Performance");
  // Bodies replaced earlier are only marked for deletion. They are removed here so that findChild
  // cannot return the list of an old body.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page->findChild<QListWidget*>()->currentRow(), 9);
  // The selected report again changes nothing.
  QCoro::waitFor(page->_selectTab(9));
  EXPECT_EQ(page->detail(), servers);
  EXPECT_EQ(store.padKeys.size(), 2);
}

TEST(ReportsPage, SideListFromSixHundredPixels) {
  ReportsPageStore store;
  auto page = store.page();
  page->show();
  // 599 and 600 lie on either side of kWide, and going back to 599 checks that the layout changes
  // in both directions.
  for (const auto& [width, side] : {std::pair{599, false}, std::pair{600, true}, std::pair{599, false}}) {
    page->resize(width, 700);
    // Leaves time for the replaced body to be deleted before the lookups by name.
    QTest::qWait(5);
    EXPECT_EQ(page->sideListShown(), side) << width;
    auto* list = page->findChild<QListWidget*>(QStringLiteral("reportsSideList"));
    auto* drop = page->findChild<QComboBox*>(QStringLiteral("reportsDropDown"));
    ASSERT_TRUE(side ? list != nullptr : drop != nullptr) << width;
    if (side) {
      EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("reportsSidePane"))->width(), ReportsPage::kSideListWidth);
      EXPECT_EQ(list->count(), 12);
    } else {
      EXPECT_EQ(drop->count(), 12);
    }
  }
}

TEST(ReportsPage, PickedDateCarriesToTheNextReport) {
  ReportsPageStore store;
  auto page = store.page();
  page->show();
  QCoro::waitFor(page->_selectTab(9));
  auto* servers = qobject_cast<DayReportView*>(page->detail());
  ASSERT_NE(servers, nullptr);
  // The view's first read has to be seen before readsBefore is taken, or it could be mistaken for
  // one caused by the dismissal.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.last().startsWith("order_facts"); }));
  std::vector<DatePickRequest> asked;
  // The picker captures this by reference: empty, it dismisses the first request, and once set
  // below it answers the second with a date.
  std::optional<QDate> answer;
  ScopedDatePicker picker({[&](QWidget*, DatePickRequest r) -> QCoro::Task<std::optional<QDate>> {
                             asked.push_back(r);
                             co_return answer;
                           },
                           {}});
  // A dismissal changes nothing and reads nothing.
  const int readsBefore = store.reader.calls.size();
  QCoro::waitFor(servers->panel()->pickDate());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, kReportsNow.date().addDays(-365));
  EXPECT_EQ(asked[0].last, kReportsNow.date().addDays(365));
  EXPECT_FALSE(page->dateOverride().has_value());
  QTest::qWait(10);
  EXPECT_EQ(store.reader.calls.size(), readsBefore);

  answer = QDate(2026, 2, 14);
  QCoro::waitFor(servers->panel()->pickDate());
  ASSERT_TRUE(page->dateOverride().has_value());
  // The picked day is held as its midnight, whatever time the page's clock shows.
  EXPECT_EQ(*page->dateOverride(), QDateTime(QDate(2026, 2, 14), QTime(0, 0)));
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.last() == "order_facts s1 2026-02-14"; }));
  // The first 24 characters reach up to the bullet and the space after it; the rest of the chip's
  // text is left open.
  EXPECT_EQ(servers->panel()->chip()->text().left(24), "Saturday, Feb 14 2026 \u2022 ");

  // This report is built only now, so it must start with the override and not with the business
  // day of the fixed clock.
  QCoro::waitFor(page->_selectTab(10));
  auto* hours = qobject_cast<DayReportView*>(page->detail());
  ASSERT_NE(hours, nullptr);
  EXPECT_EQ(hours->date(), QDateTime(QDate(2026, 2, 14), QTime(0, 0)));
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.last() == "hourly_rollup s1 2026-02-14"; }));
}

TEST(ReportsPage, RefreshWaitsForTheDashboardAndGoesWithIt) {
  ReportsPageStore store;
  auto page = store.page();
  page->show();
  // Built with the page, registered after the first frame.
  ASSERT_EQ(page->actionButtons().size(), 1u);
  EXPECT_EQ(page->actionButtons()[0]->toolTip(), "Refresh");
  EXPECT_FALSE(page->actionButtons()[0]->isEnabled());
  // The buttons are fetched anew at each poll, because registration replaces the bar and the
  // button seen before goes with it.
  ASSERT_TRUE(testing::waitUntil([&] { return page->actionButtons()[0]->isEnabled(); }));
  // One read belongs to the opening of the dashboard, so the second one after the click must come
  // from the refresh action.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.size() == 1; }));
  QTest::mouseClick(page->actionButtons()[0], Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.size() == 2; }));
  EXPECT_EQ(store.reader.calls.last(), "hourly_rollup s1 2026-03-10");

  // Away and back: the new dashboard's button is disabled until it registers in turn.
  QCoro::waitFor(page->_selectTab(9));
  // The server report has no action pair, so the bar has no report button at all, not even a
  // disabled one.
  EXPECT_TRUE(page->actionButtons().empty());
  QCoro::waitFor(page->_selectTab(0));
  ASSERT_EQ(page->actionButtons().size(), 1u);
  // Leaving the dashboard emptied its slot, so the new view starts without actions although the
  // old one had registered.
  EXPECT_FALSE(page->actionButtons()[0]->isEnabled());
  ASSERT_TRUE(testing::waitUntil([&] { return page->actionButtons()[0]->isEnabled(); }));
}

// A day of a small restaurant: rollup rows over lunch and dinner at two stations, and
// the orders of three servers.
Json reportsPageRollup() {
  Json rows = Json::array();
  const struct {
    int hour;
    const char* type;
    const char* source;
    const char* station;
    double cash, credit, tip, grat, refund;
    int orders, guests;
  } hours[] = {{10, "instore", "pos", "st-1", 120, 310.5, 41, 0, 0, 9, 18},
               {11, "instore", "pos", "st-1", 260, 890.25, 120, 35, 12.5, 21, 47},
               {12, "online", "onlineorder", "st-2", 0, 415, 0, 0, 0, 11, 11},
               {13, "instore", "kiosk", "st-2", 95, 220, 0, 0, 0, 8, 8},
               {17, "instore", "pos", "st-1", 340, 1250, 180, 48, 0, 26, 61},
               {18, "thirdparty", "thirdparty", "st-2", 0, 0, 0, 0, 0, 7, 7},
               {19, "instore", "pos", "st-1", 410, 1630.75, 240, 60, 20, 31, 72}};
  for (const auto& h : hours) {
    // Grand and paid totals are the sum of cash and credit, for instance 120 + 310.5 = 430.5 at
    // hour 10. Only the row of hour 11 carries a voided order.
    Json r{{"hour", h.hour},       {"order_type", h.type},   {"source", h.source},     {"station_id", h.station},
           {"cash_total", h.cash}, {"credit_total", h.credit}, {"credit_tip", h.tip}, {"grat_total", h.grat},
           {"credit_refund", h.refund}, {"order_count", h.orders}, {"guest_count", h.guests},
           {"grand_total", h.cash + h.credit}, {"voided_count", h.hour == 11 ? 1 : 0},
           {"paid_total", h.cash + h.credit}, {"station_name", std::string(h.station) == "st-1" ? "Counter 1" : "Bar"}};
    // The third-party row has neither cash nor credit and would total zero, so its three totals
    // are set to 182.4 here.
    if (std::string(h.source) == "thirdparty") r["online_total"] = 182.4, r["grand_total"] = 182.4, r["paid_total"] = 182.4;
    rows.push_back(r);
  }
  return rows;
}

// Gives e1, e2 and e3 orders to be grouped: the two of e1 come to 84.5 + 212 = 296.5 over 9
// guests. The last order has neither a server id nor a name, which brings the unnamed case into
// the picture.
Json reportsPageFacts() {
  Json rows = Json::array();
  const struct {
    const char* id;
    const char* name;
    double total;
    int guests;
  } orders[] = {{"e1", "Ann Lee", 84.5, 3},  {"e1", "Ann Lee", 212, 6},   {"e2", "Bo Chen", 46.25, 2},
                {"e2", "Bo Chen", 131.8, 4}, {"e3", "Cy Diaz", 390.4, 9}, {"", "", 18.9, 1}};
  for (const auto& o : orders)
    rows.push_back({{"server_id", o.id}, {"server_name", o.name}, {"grand_total", o.total}, {"paid_total", o.total},
                    {"guest_count", o.guests}});
  return rows;
}

// Renders six shots in each of two themes, twelve images in all. The size check always runs; files
// are written only when KESTRIO_SCREENSHOT_DIR is set.
TEST(ReportsPage, Screenshots) {
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  struct Shot {
    const char* name;
    QSize size;
    int report;
    bool locked;
  };
  const Shot shots[] = {{"reports_page_wide", {1100, 760}, 0, false},
                        {"reports_page_narrow", {480, 900}, 0, false},
                        {"reports_auth_required", {900, 500}, 0, true},
                        {"reports_hourly", {1100, 1100}, 10, false},
                        {"reports_server_performance", {1100, 620}, 9, false},
                        {"reports_by_station", {1100, 620}, 11, false}};
  for (const char* theme : {"modern", "dark"}) {
    for (const Shot& shot : shots) {
      // A fresh store for each shot keeps the authorisation setting and the current server of one
      // from reaching the next.
      ReportsPageStore store;
      store.reader.rows = {{"hourly_rollup", reportsPageRollup()}, {"order_facts", reportsPageFacts()}};
      if (shot.locked) {
        store.authReport(Json(true));
        // With sam as server and no answer from the pad the request is refused, so the picture
        // shows the notice.
        store.server("sam");
      }
      QWidget host;
      auto* layout = new QVBoxLayout(&host);
      layout->setContentsMargins(0, 0, 0, 0);
      const ThemeData& data = getThemeData(QString::fromLatin1(theme));
      applyTheme(&host, data);
      ui::applyStyle(&host, ui::paletteFor(data));
      host.resize(shot.size);
      // The page has both an owner here and the host as parent. It is declared after the host and
      // so destroyed first, which takes it out of the host's children before the host deletes
      // them.
      auto page = store.page(true, &host);
      layout->addWidget(page.get());
      host.show();
      QTest::qWait(30);
      // Report 0 is selected from the start, so only the others need a switch.
      if (shot.report) QCoro::waitFor(page->_selectTab(shot.report));
      // Leaves time for the deferred registration, the fake reads and the repaint before the
      // picture is taken.
      QTest::qWait(400);
      const QImage image = host.grab().toImage();
      // The grabbed image is measured in device pixels: at a ratio of 2 a host of 1100 by 760
      // gives 2200 by 1520, so the size is divided before it is compared.
      EXPECT_EQ(image.size() / image.devicePixelRatio(), shot.size);
      if (out.isEmpty()) continue;
      QDir().mkpath(out);
      image.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(shot.name, theme)));
    }
  }
}

}  // namespace
}  // namespace kestrio::reports
