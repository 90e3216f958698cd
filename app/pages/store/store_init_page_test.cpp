/*
 * Exercises the store home page, its station dialog, the status bar and the attention badge with
 * GoogleTest. Most tests build a HomeFixture, adjust its settings documents and then make a page
 * from deps(), so that the page's prompts answer from fields of the fixture and its navigation
 * lands in a list. Handlers that return a task are run to their end with QCoro::waitFor, whereas
 * work the page queues for itself needs settle() before it can be checked. The lambdas in deps()
 * point back at the fixture, so the fixture has to outlive the page made from it.
 */
#include "app/pages/store/store_init_page.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <QScrollArea>

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVariantAnimation>

#include "app/data/app_registry_table.h"
#include "app/guards/auth_session_source.h"
#include "app/pages/store/cash_drawer_button.h"
#include "app/pages/store/home_badges.h"
#include "app/pages/store/station_select_dialog.h"
#include "app/pages/store/store_home_header.h"
#include "app/pages/store/store_status_bar.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/shell/store_shell.h"
#include "app/state/code_hash.h"
#include "app/state/settings_documents.h"
#include "app/state/store/station_session_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/state/store/test/memory_secure_storage.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/test_store_look.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's
// own namespace, which these macros open when Qt is built inside one. It makes a failed comparison
// print readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kestrio {
namespace {

using testing::MemorySecureStorage;

// Five passes, because handling one event can post another, such as a layout request or the
// resumption of a coroutine. This does not wait for time to pass: a timer that is not yet due
// stays pending.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// One open store over a real box: demo documents, a users document with two stations
// (front with a hashed passcode, bar with a cash drawer) and an employee, and scripted
// prompts that record what the page asked.
struct HomeFixture {
  // Members are destroyed in reverse order, so the folder holding the box's file goes last, the
  // backend outlives the context built on it, and the look outlives the shell that points to it.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  TestStoreLook look{"modern"};
  std::unique_ptr<StoreShell> shell;
  QStringList locations;
  // Three answers matter: nullopt is a pad that was closed, an empty string a refused code, and an
  // employee key a granted one. The server pad reads this field too.
  std::optional<QString> padAnswer;  // what the access pad returns
  QStringList padAsked;
  std::optional<StationChoice> stationAnswer;
  // One entry for each station prompt, holding its required flag, so the size counts the prompts
  // and the value tells a forced prompt from a voluntary one.
  QList<bool> stationRequired;
  // The answer of the clock-in prompt: true means the user chose to go to the time card.
  bool timeCardChosen = false;
  int clockInAsked = 0;

  // Passing nullopt leaves the box without a stored station, the state in which the page has to
  // find or ask for one.
  explicit HomeFixture(std::optional<QString> station = QString("front"), const char* storeName = "Noodle Bar") {
    auto box = LocalBox::openFile(dir.filePath("store_s1.db"), "store_s1");
    if (station) {
      // Stored before the context is built and loaded, so the page starts out with a station
      // already chosen.
      EXPECT_TRUE(box->putSync("station", station->toStdString()).ok());
    }
    backend.storeRow = Json{{"id", "s1"}, {"name", storeName}};
    context = std::make_unique<StoreContext>(box, "s1", backend);
    EXPECT_TRUE(awaitTask(context->load()).ok());
    // The codes below are hashed with the same salt that the document carries in code_salt; a
    // typed code can match only when both sides use one salt.
    const std::string salt = newCodeSalt();
    UsersSettingsSession& users = context->documents().users();
    users.set_curr({"code_salt"}, salt);
    // Apart from its code, only batch sets bar apart from front, and the tests find the cash
    // drawer button for bar and not for front. The boss entry has no code but the type admin,
    // which the clock-in test relies on.
    users.set_curr({"data"},
                   Json{{"front", {{"kind", "STATION"}, {"code", hashCode("4321", salt)}}},
                        {"bar", {{"kind", "STATION"}, {"code", hashCode("1111", salt)}, {"batch", true}}},
                        {"e1", {{"kind", "EMPLOYEE"}, {"type", "EMPLOYEE"}, {"code", hashCode("7777", salt)}}},
                        {"boss", {{"kind", "EMPLOYEE"}, {"type", "admin"}}}});
    StoreShellInputs inputs;
    inputs.storeId = "s1";
    inputs.look = &look;
    shell = std::make_unique<StoreShell>(inputs, new QWidget);
  }

  // Each call gives a fresh set, so a test can replace single fields, such as openDrawer or
  // exitStore, before it builds a page. The lambdas read the fixture when they are called, not
  // now, so an answer changed between two taps counts for the second.
  StoreHomeDeps deps() {
    StoreHomeDeps d;
    d.shell = shell.get();
    d.context = context.get();
    d.go = [this](const QString& location) { locations << location; };
    d.prompts.accessPad = [this](QString key) -> QCoro::Task<std::optional<QString>> {
      padAsked << key;
      co_return std::optional<QString>(padAnswer);
    };
    d.prompts.serverPad = [this]() -> QCoro::Task<std::optional<QString>> {
      co_return std::optional<QString>(padAnswer);
    };
    d.prompts.clockInRequired = [this]() -> QCoro::Task<bool> {
      ++clockInAsked;
      co_return bool(timeCardChosen);
    };
    // The offered stations and the text argument are ignored: the scripted answer comes back
    // whatever the page offers.
    d.prompts.station = [this](QStringList, QString, bool required) -> QCoro::Task<std::optional<StationChoice>> {
      stationRequired << required;
      co_return std::optional<StationChoice>(stationAnswer);
    };
    // Cancelling is the harmless default; the exit test puts its own answer here.
    d.prompts.exitStore = []() -> QCoro::Task<ExitStoreResult> { co_return ExitStoreResult::cancelled; };
    return d;
  }

  // Styled before it is handed out, with the same modern name as the fixture's look, so sizes and
  // clipping are measured on a styled page.
  std::unique_ptr<StoreInitPage> page() {
    auto p = std::make_unique<StoreInitPage>(deps());
    ui::applyStyle(p.get(), ui::paletteFor(QStringLiteral("modern")));
    return p;
  }

  // Writes at data itself rather than at one key below it, which is why ClockInGate repeats
  // no_auth when it changes clockin_required.
  void setWorkflow(Json data) { context->documents().workflow().set_curr({"data"}, std::move(data)); }
};

// The keys come in the order of tiles(), so a comparison also checks the arrangement. They are
// read from a dynamic property; a tile without it would give an empty string.
QStringList tileKeys(const StoreInitPage& page) {
  QStringList keys;
  for (MenuTile* t : page.tiles()) keys << t->property("tileKey").toString();
  return keys;
}

// Shows the page and lets its layout run before the grab, so tile positions and visibility hold
// afterwards too. Tests also call it just for that and drop the image. A picture is saved only
// when the environment names a folder and the caller a file.
QImage grabAt(StoreInitPage& page, QSize size, const QString& file) {
  page.resize(size);
  page.show();
  settle();
  // The image is measured in device pixels, so tests that compare it with the widget size count on
  // a scale factor of 1.
  const QImage image = page.grab().toImage();
  const QString dir = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  if (!dir.isEmpty() && !file.isEmpty()) {
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(file));
  }
  return image;
}

TEST(StoreInitPage, EveryRegistryIconHasItsOwnGlyph) {
  // Asking for a name that does not exist yields the glyph used for unknown icons. The loop then
  // shows that no registry icon falls back to it; icons are not compared with one another.
  const QString fallback = iconGlyph(QStringLiteral("no_such_icon"));
  for (const AppRecord& row : appRegistryTable()) {
    if (row.icon.empty()) continue;
    // The length is passed along, so the name does not need a terminating zero.
    const QString name = QString::fromUtf8(row.icon.data(), static_cast<qsizetype>(row.icon.size()));
    EXPECT_NE(iconGlyph(name), fallback) << row.key << ": " << row.icon;
  }
}

TEST(StoreInitPage, HomeAtTwoWidths) {
  HomeFixture f;
  // Release order on the station is what brings up the hold label checked below; without it
  // holdIndicator reports nothing to show.
  f.context->documents().users().set_curr({"data", "front", "release_order"}, true);
  // An empty store list counts as no list, and front has none of its own, so the 18 built-in keys
  // appear. An empty station list behaves differently and shows no tiles.
  f.context->documents().store().set_curr({"data", "store_init_page"}, Json::array());
  auto page = f.page();

  const QImage wide = grabAt(*page, {1024, 720}, "store_home_wide.png");
  EXPECT_EQ(wide.size(), QSize(1024, 720));
  EXPECT_FALSE(page->header()->content().narrow);
  EXPECT_EQ(page->header()->content().title, "front@Noodle Bar");
  EXPECT_TRUE(page->header()->pinButton()->isVisible());
  EXPECT_FALSE(page->header()->menuButton()->isVisible());
  ASSERT_EQ(page->tiles().size(), 18u) << "no station or store list: the built-in keys";
  // Four columns: the fifth tile starts the second row.
  EXPECT_EQ(page->tiles()[4]->x(), page->tiles()[0]->x());
  EXPECT_GT(page->tiles()[4]->y(), page->tiles()[0]->y());
  EXPECT_EQ(page->tiles()[0]->width(), page->tiles()[0]->height());
  EXPECT_TRUE(page->statusBar()->holdLabel()->isVisible());
  EXPECT_EQ(page->cashDrawerButton(), nullptr) << "front has no cash drawer";

  // The same page is resized, not rebuilt, so this also shows that the header and the grid follow
  // a live change of width.
  const QImage narrow = grabAt(*page, {420, 760}, "store_home_narrow.png");
  EXPECT_EQ(narrow.size(), QSize(420, 760));
  EXPECT_TRUE(page->header()->content().narrow);
  EXPECT_FALSE(page->header()->pinButton()->isVisible());
  EXPECT_TRUE(page->header()->menuButton()->isVisible());
  // Three columns below 600.
  EXPECT_EQ(page->tiles()[3]->x(), page->tiles()[0]->x());
}

TEST(StoreInitPage, StationListDecidesTilesAndDrawer) {
  HomeFixture f("bar");
  UsersSettingsSession& users = f.context->documents().users();
  // The station's list wins over the store's, so kds must not appear. Keys are lowered in case,
  // RECALL becoming recall, and a key the program does not know keeps its place.
  users.set_curr({"data", "bar", "store_init_page"}, Json::array({"RECALL", "brand_new_app", "togo"}));
  f.context->documents().store().set_curr({"data", "store_init_page"}, Json::array({"kds"}));
  auto page = f.page();
  EXPECT_EQ(tileKeys(*page), QStringList({"recall", "brand_new_app", "togo"}));
  EXPECT_EQ(page->tiles()[1]->label(), "brand_new_app") << "a key without a label shows itself";
  ASSERT_NE(page->cashDrawerButton(), nullptr);
  grabAt(*page, {1024, 720}, "store_home_station_tiles.png");

  // Changed while the page is alive: the tiles are rebuilt from the document, which settle() gives
  // time for.
  users.set_curr({"data", "bar", "store_init_page"}, Json::array());
  settle();
  EXPECT_TRUE(page->tiles().empty()) << "an empty station list shows no tiles";
}

// One tap and all it may cause. Empty locations mean the page must not navigate, and an empty
// snack means it must show no message.
struct TapCase {
  const char* name;
  const char* key;
  std::optional<QString> padAnswer;
  QStringList locations;
  bool padAsked;
  const char* snack;
};

TEST(StoreInitPage, TileTapChecksAccessAndNavigates) {
  const TapCase cases[] = {
      {"dine in opens without a check", "dinein", std::nullopt, {"/s/s1/orders/new?kind=dinein"}, false, ""},
      {"time card opens without a check", "time_card", std::nullopt, {"/s/s1/app/time_card"}, false, ""},
      {"to go: the pad closed with its ×", "togo", std::nullopt, {}, true, ""},
      {"to go refused", "togo", QString(""), {}, true, "Not authorized"},
      {"to go granted", "togo", QString("e1"), {"/s/s1/orders/new?kind=togo"}, true, ""},
      {"admin", "admin", QString("e1"), {"/s/s1/admin"}, true, ""},
      {"store app", "kds", QString("e1"), {"/s/s1/app/kds"}, true, ""},
      {"scan and order page", "kestrio_online", QString("e1"), {"/scanorder/s1"}, true, ""},
      {"unknown key needs no PIN", "brand_new_app", std::nullopt, {"/s/s1/app/brand_new_app"}, false, ""},
  };
  for (const TapCase& c : cases) {
    // A new fixture for each case, so no navigation, pad request or server carries over from the
    // case before.
    HomeFixture f;
    f.setWorkflow(Json{{"no_auth", false}});
    // A server is planted so that both results can be told apart: a granted pad replaces old with
    // e1, while a tap that needs no pad clears it.
    ASSERT_TRUE(awaitTask(f.context->setServer(QString("old"))).ok());
    f.padAnswer = c.padAnswer;
    auto page = f.page();
    QCoro::waitFor(page->onTileTap(c.key));
    EXPECT_EQ(f.locations, c.locations) << c.name;
    EXPECT_EQ(!f.padAsked.isEmpty(), c.padAsked) << c.name;
    EXPECT_EQ(page->lastSnack(), c.snack) << c.name;
    // Only a granted tap is checked for its server. "To go refused" has an answer, the empty
    // string, but no location, so it is passed over here.
    if (c.padAsked && c.padAnswer && !c.locations.isEmpty()) {
      EXPECT_EQ(f.context->server(), c.padAnswer) << c.name;
    }
    if (!c.padAsked) {
      EXPECT_NE(f.context->server(), QString("old")) << c.name << ": the server is cleared";
    }
  }
}

TEST(StoreInitPage, ClockInGate) {
  HomeFixture f;
  // Both rules are on, so a tap has two gates to pass: first the pad, which answers e1, then the
  // clock-in check, which prompts because e1 has not clocked in.
  f.setWorkflow(Json{{"no_auth", false}, {"clockin_required", true}});
  f.padAnswer = QString("e1");
  auto page = f.page();
  QCoro::waitFor(page->onTileTap("kds"));
  EXPECT_EQ(f.clockInAsked, 1);
  EXPECT_TRUE(f.locations.isEmpty()) << "not clocked in: the app does not open";

  // Choosing the time card ends the tap there. The wanted app is dropped rather than opened
  // afterwards, so the one location is the time card's.
  f.timeCardChosen = true;
  QCoro::waitFor(page->onTileTap("kds"));
  EXPECT_EQ(f.clockInAsked, 2) << page->lastSnack().toStdString();
  EXPECT_EQ(f.locations, QStringList({"/s/s1/app/time_card"})) << "the time card, not the tapped app";

  f.locations.clear();
  // clockin_required is still true at this point, so it is the admin type of boss that lets the
  // call through.
  EXPECT_TRUE(awaitTask(page->ensureClockedIn("boss"))) << "an administrator passes";
  // With the rule off, e1 passes as well, though still not clocked in.
  f.setWorkflow(Json{{"no_auth", false}, {"clockin_required", false}});
  EXPECT_TRUE(awaitTask(page->ensureClockedIn("e1")));
}

TEST(StoreInitPage, RequiredStationPromptOnceThenStationSet) {
  HomeFixture f(std::nullopt);
  f.stationAnswer = StationChoice{"front", "4321"};
  auto page = f.page();
  // Building the page only schedules the prompt; it runs from the event loop. That is why the
  // title still reads Select Station until settle() is called.
  EXPECT_TRUE(page->stationPromptScheduled());
  EXPECT_EQ(page->header()->content().title, "Select Station@Noodle Bar");
  settle();
  EXPECT_EQ(f.stationRequired, QList<bool>({true}));
  EXPECT_EQ(f.context->station(), QString("front"));
  EXPECT_EQ(page->lastSnack(), "Station set to front");
  // Gives a wrongly repeated prompt the chance to appear, and the header time to take up the new
  // station.
  settle();
  EXPECT_EQ(f.stationRequired.size(), 1) << "asked at most once per page";
  EXPECT_EQ(page->header()->content().title, "front@Noodle Bar");
}

// A configured first station is used only if it is a text and names a station in the users
// document. With patio or the number 7 the page falls back to the prompt.
TEST(StoreInitPage, AStoreThatNamesAFirstStationTakesItWithoutAPrompt) {
  struct Case {
    const char* name;
    Json first;
    std::optional<QString> station;  // after the first open
    int prompts;
  };
  const Case cases[] = {
      {"a station of the store", "bar", QString("bar"), 0},
      {"a station the store lacks", "patio", QString("front"), 1},
      {"not a text", 7, QString("front"), 1},
  };
  for (const Case& c : cases) {
    HomeFixture f(std::nullopt);
    // The scripted answer is front in each case, so a final station of bar can only have come from
    // the setting.
    f.stationAnswer = StationChoice{"front", "4321"};
    f.context->documents().store().set_curr({"data", "first_open_station"}, c.first);
    auto page = f.page();
    settle();
    EXPECT_EQ(f.context->station(), c.station) << c.name;
    EXPECT_EQ(f.stationRequired.size(), c.prompts) << c.name;
    // The message reads the same whether the station came from the setting or from the prompt.
    EXPECT_EQ(page->lastSnack(), "Station set to " + c.station.value_or(QString())) << c.name;
  }
}

// A seed document of the demo store as the store reads it.
Json demoDocument(const char* key) {
  // The folder is a string literal set at build time and joined to the pattern, so the key users
  // reads users.json in it.
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(key));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << key;
  // With exceptions turned off, bad or empty text gives a discarded value instead of throwing, so
  // a missing file shows up as the failed check above.
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

TEST(StoreInitPage, DemoStoreOpensOnCounterOneReadyToUse) {
  HomeFixture f(std::nullopt, "Demo Store");
  // All three documents go in before the page is built, because it settles at the start whether a
  // first station is named or a prompt is needed.
  for (const char* key : {"users", "store", "workflow"})
    f.context->documents().session(key)->patch_curr(demoDocument(key));
  auto page = f.page();
  page->resize(1024, 720);
  page->show();
  settle();
  EXPECT_TRUE(f.stationRequired.isEmpty()) << "no prompt on the first open";
  EXPECT_EQ(f.context->station(), QString("Counter 1"));
  EXPECT_EQ(tileKeys(*page), QStringList({"dinein", "togo", "pickup", "delivery", "recall", "report", "time_card",
                                          "kds", "ecr", "wait_cust", "waitinglist", "kestrio_online"}));
  EXPECT_NE(page->cashDrawerButton(), nullptr) << "Counter 1 has the cash drawer";
  grabAt(*page, {1024, 720}, "demo_store_home.png");
}

// The demo home's twelve tiles show eight at a time on a 1024 x 720 window: the home says
// more lie below until the last row is in view, and says nothing when all of them fit.
TEST(StoreInitPage, TheHomeSaysWhenMoreTilesLieBelow) {
  HomeFixture f(std::nullopt, "Demo Store");
  for (const char* key : {"users", "store", "workflow"})
    f.context->documents().session(key)->patch_curr(demoDocument(key));
  auto page = f.page();
  page->resize(1024, 720);
  page->show();
  settle();
  // The mark is found by its object name. ASSERT stops the test here if it is absent, since the
  // pointer is used below.
  auto* more = page->findChild<QToolButton*>(QStringLiteral("homeMoreBelow"));
  ASSERT_NE(more, nullptr);
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // The precondition of the test: content taller than the viewport. If everything fitted, a hidden
  // mark would be right and the checks below would prove nothing.
  const bool overflows = scroll->widget()->height() > scroll->viewport()->height();
  ASSERT_TRUE(overflows) << "the demo's tiles do not all fit at 1024 x 720";
  EXPECT_TRUE(more->isVisible()) << "nothing says tiles lie below";
  more->click();
  settle();
  QScrollBar* bar = scroll->verticalScrollBar();
  EXPECT_GT(bar->value(), 0) << "a tap scrolls on";
  // One tap need not reach the end, so the bar is moved to its maximum directly to bring the last
  // row into view.
  bar->setValue(bar->maximum());
  settle();
  EXPECT_FALSE(more->isVisible()) << "the last row is in view";
  page->resize(1600, 1200);
  settle();
  // The height decides whether the tiles really fit at this size; if they do not, nothing is
  // claimed.
  if (scroll->widget()->height() <= scroll->viewport()->height()) EXPECT_FALSE(more->isVisible());
}

// The demo store's home, and the built-in tiles with a station that has a cash drawer,
// at the wide, the narrow and the phone width: nothing is cut.
TEST(StoreInitPage, HomeFitsAtEveryWidth) {
  // Each case changes the documents of a fixture that already exists, hence a function rather than
  // plain data.
  struct Case {
    const char* name;
    std::function<void(HomeFixture&)> setUp;
  };
  const Case cases[] = {
      {"demo store",
       [](HomeFixture& f) {
         for (const char* key : {"users", "store", "workflow"})
           f.context->documents().session(key)->patch_curr(demoDocument(key));
       }},
      {"built-in tiles",
       [](HomeFixture& f) {
         f.context->documents().store().set_curr({"data", "store_init_page"}, Json::array());
       }},
  };
  for (const Case& c : cases) {
    // The demo store starts without a station, so its own first station applies; the other case
    // starts on bar to have the cash drawer on the page. Comparing with std::string compares the
    // text, not the pointers.
    HomeFixture f(c.name == std::string("demo store") ? std::nullopt : std::optional<QString>("bar"), "Demo Store");
    c.setUp(f);
    // In the frame that lets its lists scroll by dragging, as the program's does.
    QWidget frame;
    TouchMouseScrollBehavior::install(&frame);
    auto page = f.page();
    page->setParent(&frame);
    frame.show();
    const struct {
      QSize size;
      const char* shot;  // the demo store's screenshot at this size
    } sizes[] = {
        {{1280, 800}, "demo_store_home_wide.png"}, {{560, 800}, "demo_store_home_narrow.png"}, {{420, 760}, ""}};
    for (const auto& [size, shot] : sizes) {
      // The frame grows and shrinks with the page, which would otherwise be cut off by its parent.
      frame.resize(size);
      grabAt(*page, size, c.name == std::string("demo store") ? QString::fromLatin1(shot) : QString());
      // Qt holds a resize to the widget's minimum size, so a minimum wider than 420, for instance,
      // would show up here.
      EXPECT_EQ(page->size(), size) << c.name;
      const QStringList cut = testing::clippedWidgets(page.get());
      EXPECT_TRUE(cut.isEmpty()) << c.name << " at " << size.width() << ":\n" << cut.join("\n").toStdString();
    }
    // Both the frame and the unique_ptr would delete the page; taking it out of the frame leaves
    // the pointer as its one owner.
    page->setParent(nullptr);
  }
}

TEST(StoreInitPage, StationChangeFromTheTitle) {
  HomeFixture f;
  auto page = f.page();
  f.stationAnswer = StationChoice{"front", "4321"};
  QCoro::waitFor(page->onStationTap());
  // A change from the title may be dismissed, so the flag is false here, unlike the prompt for a
  // missing station.
  EXPECT_EQ(f.stationRequired, QList<bool>({false}));
  EXPECT_TRUE(page->lastSnack().isEmpty()) << "the same station changes nothing";
  f.stationAnswer = StationChoice{"bar", "1111"};
  QCoro::waitFor(page->onStationTap());
  EXPECT_EQ(f.context->station(), QString("bar"));
  EXPECT_EQ(page->lastSnack(), "Station changed to bar");
}

// One handler does both: with nobody pinned it takes the pad's answer, e1, and with someone pinned
// it removes the pin.
TEST(StoreInitPage, PinAndUnpin) {
  HomeFixture f;
  auto page = f.page();
  f.padAnswer = QString("e1");
  QCoro::waitFor(page->onPinPressed());
  EXPECT_EQ(f.context->pinnedServer(), QString("e1"));
  EXPECT_EQ(page->lastSnack(), "Server pinned");
  // The context changes at once, but the header takes its content from it only after events have
  // run.
  settle();
  EXPECT_EQ(page->header()->content().pinnedServer, "e1");
  QCoro::waitFor(page->onPinPressed());
  EXPECT_FALSE(f.context->pinnedServer().has_value());
  EXPECT_EQ(page->lastSnack(), "Server unpinned");
}

TEST(StoreInitPage, PinAndAccessMessagesAreInTheStoresLanguage) {
  HomeFixture f;
  f.setWorkflow(Json{{"no_auth", false}});
  // The store's second language. onLanguage() switches between it and English, so one call is
  // enough to reach zh.
  f.context->documents().store().set_curr({"data", "selected_lan2"}, "zh");
  auto page = f.page();
  QCoro::waitFor(page->onLanguage());
  // Stops here if the switch failed, since each message below would then differ for that one
  // reason.
  ASSERT_EQ(f.context->locale(), "zh");
  f.padAnswer = QString("e1");
  QCoro::waitFor(page->onPinPressed());
  EXPECT_EQ(page->lastSnack(), QString::fromUtf8("已固定服务员"));
  QCoro::waitFor(page->onPinPressed());
  EXPECT_EQ(page->lastSnack(), QString::fromUtf8("已取消固定服务员"));
  // An empty answer stands for a refused code, which brings up the not authorized message.
  f.padAnswer = QString("");
  QCoro::waitFor(page->onTileTap("togo"));
  EXPECT_EQ(page->lastSnack(), QString::fromUtf8("无权访问"));
}

// The drawer and the "More" mark follow each language switch at once.
TEST(StoreInitPage, TheDrawerAndMoreAreInTheLanguageNowShown) {
  // The station has to be bar, since front would have no drawer button to read.
  HomeFixture f("bar");
  f.context->documents().store().set_curr({"data", "selected_lan2"}, "zh");
  auto page = f.page();
  settle();
  ASSERT_NE(page->cashDrawerButton(), nullptr);
  auto* more = page->findChild<QToolButton*>(QStringLiteral("homeMoreBelow"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(page->cashDrawerButton()->text(), "Cash Drawer");
  EXPECT_EQ(more->text(), QStringLiteral("\u2304  More"));
  QCoro::waitFor(page->onLanguage());
  settle();
  ASSERT_EQ(f.context->locale(), "zh");
  EXPECT_EQ(page->cashDrawerButton()->text(), l10n::localizationsForCode("zh").text("cash_drawer"));
  EXPECT_EQ(more->text(), QStringLiteral("\u2304  更多"));
  // Back to English, which shows that the text follows a switch both ways and not just the first
  // time.
  QCoro::waitFor(page->onLanguage());
  settle();
  EXPECT_EQ(page->cashDrawerButton()->text(), "Cash Drawer");
}

TEST(StoreInitPage, LanguageMessageNamesTheLanguageNowShown) {
  HomeFixture f;
  f.context->documents().store().set_curr({"data", "selected_lan2"}, "ja");
  auto page = f.page();
  // The message is put together after the switch, so it names the language arrived at: Japanese on
  // the first call, English on the second.
  QCoro::waitFor(page->onLanguage());
  EXPECT_EQ(f.context->locale(), "ja");
  EXPECT_TRUE(page->lastSnack().endsWith(": Japanese")) << page->lastSnack().toStdString();
  QCoro::waitFor(page->onLanguage());
  EXPECT_EQ(f.context->locale(), "en");
  EXPECT_EQ(page->lastSnack(), "Language switched: English");
}

TEST(StoreInitPage, NoReceiptPrinterForTheDrawer) {
  HomeFixture f("bar");
  // With no_auth on, the tap gets to the drawer without a pad, so the message comes from the
  // drawer step.
  f.setWorkflow(Json{{"no_auth", true}});
  auto page = f.page();
  QCoro::waitFor(page->onTileTap("cash_drawer"));
  EXPECT_EQ(page->lastSnack(), "No receipt printer configured");

  // With a receipt printer for this station the message does not claim there is none.
  f.context->documents().printers().set_curr({"data", "receipt", "printers"},
                                             Json::array({Json{{"name", "bar"}, {"printer", {{"ip", "10.0.0.9"}}}}}));
  // The entry's name, bar, is matched with the current station. A printer is found, but these deps
  // hold no openDrawer, so the page has nothing to call and says so.
  QCoro::waitFor(page->onTileTap("cash_drawer"));
  EXPECT_EQ(page->lastSnack(), "Failed to open drawer: the drawer kick is not available in this build");
  f.context->documents().printers().set_curr({"data", "receipt", "printers"},
                                             Json::array({Json{{"name", "other"}, {"printer", Json::object()}}}));
  QCoro::waitFor(page->onTileTap("cash_drawer"));
  EXPECT_EQ(page->lastSnack(), "No receipt printer configured") << "another station's printer is not this one's";

  auto failing = f.deps();
  failing.openDrawer = []() -> QCoro::Task<DrawerResult> {
    co_return DrawerResult::failure(DrawerOutcome::failed, "paper jam");
  };
  // Given an openDrawer, the page leaves the kick to it and puts the returned reason after its own
  // prefix.
  StoreInitPage second(std::move(failing));
  QCoro::waitFor(second.openCashDrawer());
  EXPECT_EQ(second.lastSnack(), "Failed to open drawer: paper jam");
}

TEST(StoreInitPage, OwnSnacksSitAboveTheStatusBarAndTheDrawer) {
  HomeFixture f("bar");
  auto page = f.page();
  page->resize(1024, 720);
  page->show();
  settle();
  QCoro::waitFor(page->openCashDrawer());
  auto* bar = page->findChild<SnackBarHost*>();
  ASSERT_NE(bar, nullptr) << "no snack host given: the page has its own";
  EXPECT_EQ(bar->current(), "No receipt printer configured");
  EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "taps reach the tiles below";
  // Checked on either side of the header's narrow layout, because the message has to move along
  // with the bar and the button.
  for (const QSize size : {QSize(1024, 720), QSize(420, 760)}) {
    SCOPED_TRACE(size.width());
    page->resize(size);
    settle();
    ASSERT_NE(page->cashDrawerButton(), nullptr);
    // QRect::bottom() is the last pixel row inside the rectangle, so a strict comparison lets the
    // two touch but not share a row.
    EXPECT_LT(bar->geometry().bottom(), page->cashDrawerButton()->geometry().top());
    EXPECT_LT(bar->geometry().bottom(), page->statusBar()->geometry().top());
    EXPECT_GE(bar->geometry().left(), 0);
    EXPECT_LE(bar->geometry().right(), page->width());
  }
}

// Reports a session at all times and answers each sign-out with success, so a test can tell from
// the count alone whether the page signed out.
class CountingAuth final : public AuthSessionSource {
 public:
  bool hasSession() const override { return true; }
  QCoro::Task<SignOutResult> signOut() override {
    ++signOuts;
    co_return SignOutResult::success(SignOutOutcome::done, SignedOut{});
  }
  int signOuts = 0;
};

// forgotten stands for two effects that must go together: the stored last_store is removed, and
// the preference against opening a store automatically is set.
struct ExitCase {
  const char* name;
  ExitStoreResult answer;
  QStringList locations;
  bool forgotten;
  int signOuts;
};

TEST(StoreInitPage, ExitStoreForgetsTheStoreAndLeaves) {
  const ExitCase cases[] = {
      {"verified: the store list", ExitStoreResult::verified, {"/store/login"}, true, 0},
      {"full logout: landing, then signed out", ExitStoreResult::fullLogout, {"/landing"}, true, 1},
      {"cancelled: nothing changes", ExitStoreResult::cancelled, {}, false, 0},
  };
  for (const ExitCase& c : cases) {
    HomeFixture f;
    MemorySecureStorage storage;
    // Seeded so that its removal can be seen; after a cancelled exit it must still be there.
    storage.values["last_store"] = "s1";
    StationSessionService lastStore(storage);
    Preferences prefs(LocalBox::openFile(f.dir.filePath("prefs.db"), "prefs"));
    CountingAuth auth;
    StoreHomeDeps deps = f.deps();
    deps.lastStore = &lastStore;
    deps.preferences = &prefs;
    deps.auth = &auth;
    const ExitStoreResult answer = c.answer;
    // The lambda holds its own copy of the answer. A coroutine lambda reads its captures from the
    // closure, so the closure has to live until the task ends; here the page holds it in its deps.
    deps.prompts.exitStore = [answer]() -> QCoro::Task<ExitStoreResult> { co_return ExitStoreResult(answer); };
    StoreInitPage page(std::move(deps));
    QCoro::waitFor(page.onPower("back_to_stores"));
    EXPECT_EQ(f.locations, c.locations) << c.name;
    EXPECT_EQ(!storage.values.contains("last_store"), c.forgotten) << c.name;
    // A preference that was never written counts as false, which is what the cancelled case
    // expects.
    EXPECT_EQ(prefs.getBool("suppress_store_auto_nav").value_or(false), c.forgotten) << c.name;
    EXPECT_EQ(auth.signOuts, c.signOuts) << c.name;
  }
}

// front opens with 4321, while back has no code at all and so cannot be confirmed. Each call makes
// a new salt and hashes with it.
Json stationUsers() {
  const std::string salt = newCodeSalt();
  return Json{
      {"code_salt", salt},
      {"data", {{"front", {{"kind", "STATION"}, {"code", hashCode("4321", salt)}}}, {"back", {{"kind", "STATION"}}}}}};
}

TEST(StationSelectDialog, ConfirmNeedsARowAndTheRightPasscode) {
  // Row numbers follow this list: 0 is back and 1 is front.
  StationSelectDialog dialog({"back", "front"}, "front", stationUsers(), false);
  EXPECT_FALSE(dialog.confirmButton()->isEnabled()) << "the current station is marked, not selected";
  EXPECT_FALSE(dialog.passcodeField()->isEnabled());
  ASSERT_NE(dialog.cancelButton(), nullptr);

  dialog.selectStation(1);
  EXPECT_TRUE(dialog.confirmButton()->isEnabled());
  dialog.passcodeField()->setText("1234");
  dialog.verifyAndSubmit();
  EXPECT_EQ(dialog.errorText(), "Invalid passcode");
  EXPECT_EQ(dialog.passcodeField()->text(), "1234") << "the field keeps its text";
  EXPECT_FALSE(dialog.choice().has_value());

  dialog.selectStation(0);
  EXPECT_TRUE(dialog.errorText().isEmpty()) << "a row tap clears the error";
  // back has no code to compare with, so even an empty field is answered with a request for a
  // passcode.
  dialog.passcodeField()->setText("");
  dialog.verifyAndSubmit();
  EXPECT_EQ(dialog.errorText(), "Please enter passcode") << "a station without a code";

  dialog.selectStation(1);
  // Spaces around the code are dropped before the check, and the choice carries the trimmed 4321.
  dialog.passcodeField()->setText(" 4321 ");
  dialog.verifyAndSubmit();
  ASSERT_TRUE(dialog.choice().has_value());
  EXPECT_EQ(dialog.choice()->station, "front");
  EXPECT_EQ(dialog.choice()->passcode, "4321");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Confirm tapped as a finger taps it, inside the running event loop: the choice reaches
// the caller (a dialog deleted as it closed took the caller's resumption along unrun).
TEST(StationSelectDialog, ATappedConfirmGivesTheCallerTheChoice) {
  QWidget host;
  host.show();
  testing::Answer<std::optional<StationChoice>> chosen(
      showStationSelectDialog(&host, {"back", "front"}, "back", stationUsers(), false));
  StationSelectDialog* dialog = nullptr;
  // The dialog is opened from a coroutine and may not exist yet, so the condition keeps looking
  // for it and stores the pointer once found.
  ASSERT_TRUE(testing::waitUntil([&] { return (dialog = host.findChild<StationSelectDialog*>()) != nullptr; }));
  dialog->selectStation(1);
  dialog->passcodeField()->setText("4321");
  testing::tapInLoop(dialog->confirmButton());
  ASSERT_TRUE(chosen.given());
  ASSERT_TRUE(chosen.value().has_value());
  EXPECT_EQ(chosen.value()->station, "front");
  EXPECT_EQ(chosen.value()->passcode, "4321");
}

TEST(StationSelectDialog, RequiredPromptCannotBeDismissed) {
  StationSelectDialog dialog({"front"}, "", stationUsers(), true);
  dialog.show();
  EXPECT_EQ(dialog.cancelButton(), nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key directly and at once, so the dialog needs no keyboard focus. Both
  // Escape and close() have to be turned down.
  QCoreApplication::sendEvent(&dialog, &escape);
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  if (qEnvironmentVariableIsSet("KESTRIO_SCREENSHOT_DIR")) {
    // Brings the dialog into its error state for the picture: front is selected and 99 is not its
    // passcode.
    dialog.selectStation(0);
    dialog.passcodeField()->setText("99");
    dialog.verifyAndSubmit();
    settle();
    dialog.grab().save(QDir(qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR")).filePath("store_home_station_dialog.png"));
  }
}

TEST(StoreStatusBar, HoldIndicatorAndRealtimeDot) {
  const QColor outline(Qt::darkGray);
  EXPECT_FALSE(holdIndicator(false, true, 3, outline).shown) << "absent without release order";
  // The arguments are release order, timer running, number held and the neutral colour. With 2
  // held the colour shows whether the timer runs; with 0 the number is left out and the neutral
  // colour is used.
  const HoldIndicator running = holdIndicator(true, true, 2, outline);
  EXPECT_EQ(running.text, "HOLD · 2");
  EXPECT_EQ(running.color, QColor::fromRgba(0xFFF4511E));
  EXPECT_EQ(running.tooltip, "Hold timer running");
  const HoldIndicator stopped = holdIndicator(true, false, 2, outline);
  EXPECT_EQ(stopped.text, "HOLD · 2");
  EXPECT_EQ(stopped.color, QColor(Qt::red));
  EXPECT_EQ(stopped.tooltip, "Hold timer not running");
  EXPECT_EQ(holdIndicator(true, true, 0, outline).color, outline);
  EXPECT_EQ(holdIndicator(true, true, 0, outline).text, "HOLD");

  StoreStatusBar bar;
  // Without a service the dot reads as disconnected instead of staying blank.
  bar.setEventsService(nullptr);
  EXPECT_EQ(bar.dot()->toolTip(), "Disconnected");
  EXPECT_EQ(realtimeDot(RealtimeConnectionStatus::connected).tooltip, "Realtime connected");
  EXPECT_EQ(realtimeDot(RealtimeConnectionStatus::connecting).tooltip, "Connecting...");
  EXPECT_EQ(realtimeDot(RealtimeConnectionStatus::error).tooltip, "Connection error");
}

TEST(BlinkingAttentionBadge, PulsesBetweenFortyAndHundredPercent) {
  BlinkingAttentionBadge badge("3");
  auto* ctrl = badge.findChild<QVariantAnimation*>();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->state(), QAbstractAnimation::Running);
  EXPECT_EQ(ctrl->duration(), 800);
  // Setting the time by hand avoids waiting for the clock. Opacity runs from 0.4 to 1.0 over 800
  // ms, so halfway, at 400, it is 0.4 + 0.6 / 2 = 0.7.
  ctrl->setCurrentTime(0);
  EXPECT_DOUBLE_EQ(badge.opacity(), 0.4);
  ctrl->setCurrentTime(400);
  EXPECT_DOUBLE_EQ(badge.opacity(), 0.7);
  ctrl->setCurrentTime(800);
  EXPECT_DOUBLE_EQ(badge.opacity(), 1.0);
  // Reaching the end turns the animation round rather than letting it stop, which is what keeps
  // the pulse going.
  EXPECT_EQ(ctrl->direction(), QAbstractAnimation::Backward) << "then back down";
}

}  // namespace
}  // namespace kestrio
