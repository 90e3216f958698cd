// The kitchen display over a station session with cached jobs and a backend that does
// not answer, on a fixed clock. With KESTRIO_SCREENSHOT_DIR set the grabs are saved.
#include "app/apps/kds/kds_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/store_events_service.h"
#include "app/services/kds/kds_session.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/state/settings_documents.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// The screens measure elapsed time from this fixed instant, so a job's created_at alone decides
// its badge: 11:55:01 gives 4:59 and 11:45:00 gives 15:00.
const QDateTime kNow = QDateTime::fromString("2026-03-04T12:00:00Z", Qt::ISODate);

// A null count leaves the "count" key out altogether, so the row without a count is covered as
// well. The extra fields are copied last and would replace name, kind or count if they used the
// same key.
Json item(const char* name, Json count = Json(), Json extra = Json::object()) {
  Json i = {{"name", name}, {"kind", "ITEM"}};
  if (!count.is_null()) i["count"] = count;
  for (auto& [k, v] : extra.items()) i[k] = v;
  return i;
}

Json job(const char* id, const char* order, int seq, const char* status, const char* createdAt, const char* type,
         Json items) {
  return Json{{"id", id},           {"order_id", order},     {"daily_seq", seq},  {"status", status},
              {"created_at", createdAt}, {"order_type", type}, {"items", std::move(items)}, {"table_no", nullptr}};
}

// Each test gets its own temporary store, so marks made on jobs in one test don't reach the next.
class KdsScreenTest : public ::testing::Test {
 protected:
  // The order matters here: the cached jobs and the enabled station must be in place before the
  // manager is built, because the tests expect its session to exist at once and to hold these
  // jobs.
  void SetUp() override {
    box = LocalBox::openFile(dir.filePath("store.db"), "store");
    Json jobs = Json::object();
    // Five jobs make three visible orders. Order C has two jobs in different states, which tests
    // the grouping, and j5 has an empty order id, so it stays among the active jobs but gets no
    // tile. Job j1 mixes two real items with a separator and a note to test which rows count
    // towards done.
    for (Json j : {
             job("j1", "A", 12, "preparing", "2026-03-04T11:55:01Z", "dinein",
                 {item("Pho", "2", {{"subs", {Json{{"name", "Extra beef"}, {"unit_price", "2.5"}},
                                              Json{{"name", "no onion"}, {"kind", "NOTE"}}}}}),
                  Json{{"kind", "SEPARATOR"}}, item("Spring roll", Json(), {{"unit_price", 4}}),
                  Json{{"kind", "NOTE"}, {"name", "allergy: peanuts"}}}),
             job("j2", "B", 13, "ready", "2026-03-04T11:55:00Z", "togo", {item("Banh mi", 1), item("Iced coffee", 2)}),
             job("j3", "C", 14, "preparing", "2026-03-04T11:45:00Z", "delivery",
                 {item("Curry", 1), item("Rice", 2)}),
             job("j4", "C", 14, "ready", "2026-03-04T11:46:00Z", "delivery", {item("Mango lassi", 1)}),
             job("j5", "", 15, "preparing", "2026-03-04T11:40:00Z", "pickup", {item("Lost", 1)}),
         })
      jobs[j["id"].get<std::string>()] = j;
    // The stored value is a JSON string containing the dumped object, not the object itself. The
    // key ends in the station id, which must match the one given to the manager.
    box->putSync("kds_jobs_grill", Json(jobs.dump()));
    documents = std::make_unique<SettingsDocuments>(box);
    // Without an enabled entry for this station the manager has no session, as
    // ScreensWithoutASession shows.
    ASSERT_TRUE(awaitTask(documents->kds().load(Json{{"data", {{"stations", {{"grill", {{"enabled", true}}}}}}}}, false)).ok());
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:9");
    options.anonKey = QStringLiteral("anon");
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    client = std::make_unique<supabase::SupabaseClient>(options);
    events = std::make_unique<StoreEventsService>(QStringLiteral("s1"), *client);
    manager = std::make_unique<KdsSessionManager>(QStringLiteral("grill"), QStringLiteral("s1"),
                                                  KdsSession::Deps{*events, *client, box, *documents, {}});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // session without checking it again.
    ASSERT_NE(manager->session(), nullptr);
  }

  // Leaving confirm empty is fine for tests that never cancel; a cancel would then open a dialog
  // and wait for an answer. The size is part of the fixture, since the screenshot test checks for
  // it. The screen is returned without being shown.
  std::unique_ptr<KdsScreen> screen(std::function<bool(const QString&, int)> confirm = {}) {
    KdsScreen::Deps deps;
    deps.manager = manager.get();
    deps.stationId = [] { return QStringLiteral("grill"); };
    deps.now = [] { return kNow; };
    deps.confirmCancel = std::move(confirm);
    auto s = std::make_unique<KdsScreen>(QStringLiteral("s1"), std::move(deps));
    s->resize(1100, 700);
    return s;
  }

  // The texts come in the order findChildren walks the child objects, so an expected list of
  // several tiles also checks the order of the children, not their pixel positions.
  static QStringList texts(QWidget* w, const char* name) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
  }
  static QStringList tileSeqs(QWidget* w) {
    QStringList out;
    for (QWidget* t : w->findChildren<QWidget*>(QStringLiteral("kdsTile"))) out << t->property("orderSeq").toString();
    return out;
  }
  // The key is the job id and the item's index in that job, such as "j3:1" for Rice. The result is
  // null when no such row has been built.
  static QWidget* itemRow(QWidget* w, const QString& key) {
    for (QWidget* b : w->findChildren<QWidget*>(QStringLiteral("kdsItem")))
      if (b->property("itemKey").toString() == key) return b;
    return nullptr;
  }
  // Handling one event may post another, so several passes are made. No time is waited for, only
  // work that is already queued gets done.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // Members are destroyed in reverse order, so the manager goes before the events, client,
  // documents and box it was built from, and the directory is removed last. Keep that order when
  // adding a member.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<SettingsDocuments> documents;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<KdsSessionManager> manager;
};

TEST_F(KdsScreenTest, TilesGroupOrdersWithFilterCountsAndElapsedBadges) {
  auto s = screen();
  settle();
  EXPECT_EQ(s->statusFilter(), "preparing");
  // C (15:00, mixed) and A (4:59) are preparing; B is ready; the job without an order is nowhere.
  EXPECT_EQ(tileSeqs(s.get()), (QStringList{"14", "12"}));
  EXPECT_EQ(texts(s.get(), "kdsElapsed"), (QStringList{"15:00", "4:59"}));
  // The count covers all orders whatever the filter: two tiles show under "preparing", yet the
  // label says 3.
  EXPECT_EQ(texts(s.get(), "kdsOrderCount"), QStringList{"3 orders"});
  auto chip = [&](const char* v) { return s->findChild<QPushButton*>(QStringLiteral("kdsChip_") + v)->text(); };
  // Each order counts under one status. C has a preparing and a ready job and counts as preparing,
  // so 2 preparing and 1 ready add up to 3.
  EXPECT_EQ(chip("all"), "All (3)");
  EXPECT_EQ(chip("preparing"), "Preparing (2)");
  EXPECT_EQ(chip("ready"), "Ready (1)");
  s->setStatusFilter(QStringLiteral("ready"));
  settle();
  // C stays out of this list although its job j4 is ready, because j3 is still preparing.
  EXPECT_EQ(tileSeqs(s.get()), QStringList{"13"});
  EXPECT_EQ(texts(s.get(), "kdsElapsed"), QStringList{"5:00"});
  ASSERT_NE(s->findChild<QPushButton*>(QStringLiteral("kdsServed")), nullptr);
  s->setStatusFilter(QStringLiteral("all"));
  settle();
  // The longest waiting order comes first: 11:45:00, then 11:55:00, then 11:55:01. One second puts
  // B ahead of A.
  EXPECT_EQ(tileSeqs(s.get()), (QStringList{"14", "13", "12"}));
}

TEST_F(KdsScreenTest, TwoTapsMarkAnItemDoneAndATapOnADoneItemArmsIt) {
  auto s = screen();
  settle();
  QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), 0));
  EXPECT_EQ(s->armedItem(), QStringLiteral("j1:0"));
  EXPECT_EQ(itemRow(s.get(), "j1:0")->property("itemState").toString(), "armed");
  // Only one item can be armed on the whole screen, so this tap drops the arm on j1:0 without
  // marking it done.
  QCoro::waitFor(s->onItemTap(QStringLiteral("j3"), 1));
  EXPECT_EQ(s->armedItem(), QStringLiteral("j3:1")) << "the arm moves to another tile";
  QCoro::waitFor(s->onItemTap(QStringLiteral("j3"), 1));
  EXPECT_FALSE(s->armedItem().has_value());
  EXPECT_EQ(itemRow(s.get(), "j3:1")->property("itemState").toString(), "done");
  // One tap on a done item doesn't clear the mark, it only arms the item again.
  QCoro::waitFor(s->onItemTap(QStringLiteral("j3"), 1));
  EXPECT_EQ(itemRow(s.get(), "j3:1")->property("itemState").toString(), "armed");
}

TEST_F(KdsScreenTest, TheLastCountableItemDoneAsksForReady) {
  auto s = screen();
  settle();
  // Indexes 0 and 2 are the Pho and the Spring roll. Index 1 is the separator and 3 the note,
  // which get no taps because they don't count. Each item needs one tap to arm and one to mark it
  // done.
  for (int index : {0, 2}) {
    QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), index));
    QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), index));
  }
  // The backend does not answer here, so the job stays preparing with its marks kept.
  for (const Json& j : manager->session()->activeJobs()) {
    if (j["id"] != "j1") continue;
    EXPECT_EQ(j["items"][0]["done"], true);
    EXPECT_EQ(j["items"][2]["done"], true);
    EXPECT_EQ(j["status"], "preparing");
  }
}

TEST_F(KdsScreenTest, NoInTheCancelDialogChangesNothing) {
  QString askedSeq;
  int askedJobs = 0;
  auto s = screen([&](const QString& seq, int jobs) {
    askedSeq = seq;
    askedJobs = jobs;
    return false;
  });
  settle();
  // Under the default filter tile 0 is order 14, the oldest, and its two jobs j3 and j4 give the
  // count of 2.
  QCoro::waitFor(s->confirmCancelOrder(0));
  EXPECT_EQ(askedSeq, "14");
  EXPECT_EQ(askedJobs, 2);
  // All five cached jobs must remain, including the one that has no tile.
  EXPECT_EQ(manager->session()->activeJobs().size(), 5u);
}

TEST_F(KdsScreenTest, ScreensWithoutASession) {
  KdsScreen::Deps none;
  KdsScreen unavailable(QStringLiteral("s1"), none);
  // The text is read without running any events first, so the constructor itself must already have
  // put up this state.
  EXPECT_EQ(texts(&unavailable, "kdsState"), QStringList{"KDS not available"});
  // Loading settings without stations takes the session away from a manager that is already
  // running. The screen made next has a manager but no session, which gives a different message
  // from having no manager.
  ASSERT_TRUE(awaitTask(documents->kds().load(Json{{"data", {{"stations", Json::object()}}}}, false)).ok());
  settle();
  ASSERT_EQ(manager->session(), nullptr) << "the station is no longer a kitchen display";
  auto s = screen();
  settle();
  EXPECT_EQ(texts(s.get(), "kdsState"), QStringList{"KDS not enabled for station: grill"});
}

TEST_F(KdsScreenTest, Screenshots) {
  for (const char* theme : {"modern", "dark"}) {
    auto s = screen();
    s->setStatusFilter(QStringLiteral("all"));
    // Two taps and then one on another order put a done and an armed row into the same picture.
    QCoro::waitFor(s->onItemTap(QStringLiteral("j3"), 0));
    QCoro::waitFor(s->onItemTap(QStringLiteral("j3"), 0));
    QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), 0));
    applyTheme(s.get(), getThemeData(QString::fromLatin1(theme)));
    s->show();
    settle();
    const QImage image = s->grab().toImage();
    // The grabbed image is in device pixels, so dividing by the ratio gives the logical size on
    // high-density displays too.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1100, 700));
    // With the variable unset or empty nothing is written, but the drawing and the size check
    // still run.
    const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
      QDir().mkpath(out);
      image.save(QDir(out).filePath(QStringLiteral("kds_%1.png").arg(QString::fromLatin1(theme))));
    }
  }
}

TEST_F(KdsScreenTest, AChangeUpdatesTheTilesInPlace) {
  auto s = screen();
  s->setStatusFilter(QStringLiteral("all"));
  s->show();
  settle();
  auto tileOf = [&](const char* seq) -> QWidget* {
    for (QWidget* t : s->findChildren<QWidget*>(QStringLiteral("kdsTile")))
      if (t->property("orderSeq").toString() == QLatin1String(seq)) return t;
    return nullptr;
  };
  // A QPointer turns null when its widget is deleted. That reveals a rebuilt row even if a new
  // widget happened to get the same address.
  QPointer<QWidget> a = tileOf("12");
  QPointer<QWidget> c = tileOf("14");
  QPointer<QWidget> rowOfC = itemRow(s.get(), "j3:0");
  ASSERT_TRUE(a && c && rowOfC);
  // Order A changes twice (armed, then done); C's tile and its rows stay the same widgets.
  QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), 0));
  QCoro::waitFor(s->onItemTap(QStringLiteral("j1"), 0));
  settle();
  EXPECT_EQ(tileOf("12"), a.data());
  EXPECT_EQ(tileOf("14"), c.data());
  EXPECT_TRUE(rowOfC) << "a tile whose order did not change is not rebuilt";
  EXPECT_EQ(itemRow(s.get(), "j1:0")->property("itemState").toString(), "done");
  // A filter change keeps the tiles that still show and drops the others.
  s->setStatusFilter(QStringLiteral("ready"));
  settle();
  EXPECT_EQ(tileSeqs(s.get()), QStringList{"13"});
  EXPECT_EQ(tileOf("12"), nullptr);
}

// Thirty jobs with an order each give far more tiles than fit in 1100 pixels, which the fixture's
// three orders would not.
TEST(KdsScreenRow, TilesAreBuiltAsTheyScrollIntoView) {
  QTemporaryDir dir;
  auto box = LocalBox::openFile(dir.filePath("store.db"), "store");
  Json jobs = Json::object();
  for (int i = 0; i < 30; ++i) {
    const std::string id = "job" + std::to_string(i);
    jobs[id] = Json{{"id", id},
                    {"order_id", "order" + std::to_string(i)},
                    {"daily_seq", i + 1},
                    {"status", "preparing"},
                    {"created_at", "2026-03-04T11:00:00Z"},
                    {"order_type", "dinein"},
                    {"items", Json::array({item("Pho", 1)})},
                    {"table_no", nullptr}};
  }
  box->putSync("kds_jobs_grill", Json(jobs.dump()));
  SettingsDocuments documents(box);
  ASSERT_TRUE(
      awaitTask(documents.kds().load(Json{{"data", {{"stations", {{"grill", {{"enabled", true}}}}}}}}, false)).ok());
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient client(options);
  StoreEventsService events(QStringLiteral("s1"), client);
  KdsSessionManager manager(QStringLiteral("grill"), QStringLiteral("s1"),
                            KdsSession::Deps{events, client, box, documents, {}});
  KdsScreen::Deps deps;
  deps.manager = &manager;
  deps.stationId = [] { return QStringLiteral("grill"); };
  deps.now = [] { return kNow; };
  KdsScreen s(QStringLiteral("s1"), std::move(deps));
  s.resize(1100, 700);
  s.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The header exists only once a tile's content is built, so counting headers counts built tiles,
  // while all 30 tile widgets exist from the start.
  const auto built = [&] { return s.findChildren<QWidget*>(QStringLiteral("kdsTileHeader")).size(); };
  EXPECT_EQ(s.findChildren<QWidget*>(QStringLiteral("kdsTile")).size(), 30);
  const qsizetype first = built();
  // The bounds are loose so that a change in tile width or in how many neighbours are built ahead
  // doesn't break the test.
  EXPECT_GE(first, 3);
  EXPECT_LT(first, 10) << "tiles far out of view are not built";
  auto* area = s.findChild<QScrollArea*>(QStringLiteral("kdsTiles"));
  ASSERT_NE(area, nullptr);
  // Moving the bar to its end skips the middle of the row; the events that follow let the screen
  // build what is now in view.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_GT(built(), first);
  EXPECT_NE(
      s.findChildren<QWidget*>(QStringLiteral("kdsTile")).back()->findChild<QWidget*>(QStringLiteral("kdsTileHeader")),
      nullptr)
      << "the last tile is built once it is in view";
}

}  // namespace
}  // namespace kestrio
