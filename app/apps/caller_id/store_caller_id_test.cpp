// The caller-ID layer of an open store's shell, offscreen: the overlay is mounted over
// the navigator with its inputs wired and opens the history over the shell, the program's
// service stops with the application, and the store's caller-ID inputs read the users
// document and the saved port.
#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "app/apps/caller_id/caller_id_history_dialog.h"
#include "app/apps/caller_id/caller_id_overlay.h"
#include "app/apps/caller_id/store_caller_id.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/state/users_settings_session.h"
#include "app/theme/test_store_look.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// The layer's callbacks capture this, so enabled, portReads and routes stay live after make()
// returns: a test flips enabled and rebuilds the overlay without a new shell. A test's shell is a
// local and so goes before the look and the service it points to.
struct CallerIdShell : ::testing::Test {
  TestStoreLook look{QStringLiteral("modern")};
  CallerIdService service;
  bool enabled = true;
  int portReads = 0;
  QStringList routes;

  std::unique_ptr<StoreShell> make(QWidget* page) {
    StoreCallerId callerId;
    callerId.service = &service;
    callerId.enabled = [this] { return enabled; };
    // Counts the reads and reports no saved port, so a test can pin down when the port is asked
    // for.
    callerId.readSavedPort = [this] {
      ++portReads;
      return std::optional<QString>();
    };
    callerId.go = [this](const QString& route) { routes << route; };
    auto shell =
        std::make_unique<StoreShell>(StoreShellInputs{QStringLiteral("s1"), &look, {}, callerIdLayer(callerId)}, page);
    shell->resize(800, 600);
    shell->show();
    return shell;
  }
};

// A default StoreCallerId has a null service. The page then hangs directly under the shell, where
// a layer would have put the overlay between the two.
TEST_F(CallerIdShell, WithoutAServiceTheNavigatorIsTheBody) {
  auto* page = new QWidget;
  StoreShell shell(StoreShellInputs{QStringLiteral("s1"), &look, {}, callerIdLayer(StoreCallerId{})}, page);
  EXPECT_EQ(shell.screenLayer(), nullptr);
  EXPECT_EQ(page->parentWidget(), &shell);
}

TEST_F(CallerIdShell, OverlayCoversTheNavigatorAndOpensOrdersAndHistory) {
  auto* page = new QWidget;
  auto shell = make(page);
  // qobject_cast gives null both for a missing layer and for a widget of another type, and the
  // assertion ends the test before the pointer is used.
  auto* overlay = qobject_cast<CallerIdOverlay*>(shell->screenLayer());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(page->parentWidget(), overlay);
  EXPECT_EQ(portReads, 1);  // read once, when the layer is made

  // The signal is emitted by hand, so no port has to be opened and no line read for the banner to
  // appear.
  emit service.callReceived(CallerIdData{QStringLiteral("5551234567"), std::nullopt, QDateTime::currentDateTime()});
  EXPECT_TRUE(overlay->bannerShown());
  overlay->tapBanner();
  // The payload is percent-encoded JSON: %7B is {, %22 is a quote, %3A is a colon and %7D is },
  // which reads {"phone":"5551234567"}.
  EXPECT_EQ(routes, QStringList{"/s/s1/orders/new?kind=delivery&payload=%7B%22phone%22%3A%225551234567%22%7D"});

  enabled = false;  // the users document turned it off: seen at the next rebuild
  overlay->rebuild();
  EXPECT_FALSE(overlay->historyButtonShown());
  enabled = true;
  overlay->rebuild();
  ASSERT_TRUE(overlay->historyButtonShown());

  emit overlay->historyRequested();
  QDialog* history = nullptr;
  // The dialog need not be visible when emit returns, so the search repeats until it is; the
  // lambda leaves the found pointer in history for the checks below.
  ASSERT_TRUE(testing::waitUntil([&] {
    history = shell->findChild<CallerIdHistoryDialog*>();
    return history && history->isVisible();
  }));
  EXPECT_EQ(portReads, 2);  // the dialog reads the saved port again
  EXPECT_EQ(ui::paletteOf(history).surface, ui::paletteFor(QStringLiteral("modern")).surface);
  history->reject();
}

// A modem that opens and stays silent.
class SilentPort : public CallerIdPort {
 public:
  OpenStep open(const QString&, int*) override {
    open_ = true;
    return OpenStep::ok;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  // Nothing is ever waiting and read() gives no bytes, so no call can come from this port.
  qint64 waiting() override { return 0; }
  QByteArray read(qint64) override { return {}; }
  void write(const QByteArray&) override {}

 private:
  bool open_ = false;
};

TEST(AppCallerIdService, StopsWhenTheApplicationQuits) {
  CallerIdService::Options options;
  options.modemPause = std::chrono::milliseconds(1);
  options.makePort = [] { return std::make_unique<SilentPort>(); };
  auto service = makeAppCallerIdService(QCoreApplication::instance(), options);
  ASSERT_TRUE(QCoro::waitFor(service->start(QStringLiteral("modem"))));
  // Attached after the start has finished, so the status changes of starting are not counted and
  // the single one below belongs to the quit.
  QSignalSpy status(service.get(), &CallerIdService::statusChanged);
  // A quit() before exec() would have no loop to end; the zero timer runs it once the loop is
  // turning.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_FALSE(service->isRunning());
  ASSERT_EQ(status.count(), 1);
  EXPECT_FALSE(status.at(0).at(0).toBool());
}

// Members go in reverse order: the providers before the context, the context before its box and
// backend, and the temporary directory last, after the box opened in it.
class StoreCallerIdInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    box = LocalBox::openFile(dir.filePath("store_s1.db"), "store_s1");
    // Written before load(), so the context comes up as station "bar", the station the cases below
    // switch on and off.
    ASSERT_TRUE(box->putSync("station", "bar").ok());
    context = std::make_unique<StoreContext>(box, "s1", backend);
    ASSERT_TRUE(awaitTask(context->load()).ok());
    // Both are needed: the station's name comes from the context and its caller_id entry from the
    // users document.
    providers.provide(*context);
    providers.provide(context->documents().users());
  }
  void setStation(const std::string& station, Json entry) {
    context->documents().users().set_curr({"data", station}, std::move(entry));
  }
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<StoreContext> context;
  StoreProviders providers;
  CallerIdService service;
};

TEST_F(StoreCallerIdInputs, EnabledOnlyByTheStationsBooleanTrue) {
  Preferences prefs(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
  QStringList routes;
  StoreCallerId callerId = storeCallerId(service, providers, prefs, [&](const QString& r) { routes << r; });
  EXPECT_EQ(callerId.service, &service);

  struct Case {
    const char* name;
    std::string station;
    Json entry;
    bool enabled;
  };
  const Case cases[] = {
      {"on for this station", "bar", Json{{"caller_id", true}}, true},
      {"off for this station", "bar", Json{{"caller_id", false}}, false},
      {"a text is not true", "bar", Json{{"caller_id", "true"}}, false},
      {"not a map", "bar", Json("caller_id"), false},
      {"on for another station only", "bar", Json::object(), false},
  };
  // "patio" stays on through the whole loop, so the last case, an empty entry for "bar", shows
  // that another station's flag is not picked up.
  setStation("patio", Json{{"caller_id", true}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // callerId was made once, before the loop, so each answer must come from a fresh read of the
    // document.
    setStation(c.station, c.entry);
    EXPECT_EQ(callerId.enabled(), c.enabled);
  }

  EXPECT_EQ(callerId.readSavedPort(), std::nullopt);
  ASSERT_TRUE(prefs.setString(QStringLiteral("caller_id_port"), QStringLiteral("ttyUSB0")));
  EXPECT_EQ(callerId.readSavedPort(), QString("ttyUSB0"));
  callerId.go(QStringLiteral("/s/s1"));
  EXPECT_EQ(routes, QStringList{"/s/s1"});
}

TEST_F(StoreCallerIdInputs, NothingProvidedReadsAsOff) {
  Preferences prefs(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
  // The document itself says true, so the false from the empty providers can come only from the
  // lack of them.
  setStation("bar", Json{{"caller_id", true}});
  StoreProviders none;
  EXPECT_FALSE(storeCallerId(service, none, prefs, {}).enabled());
  // Checked as true first, so that the later false is known to come from the context's end.
  StoreCallerId callerId = storeCallerId(service, providers, prefs, {});
  EXPECT_TRUE(callerId.enabled());
  context.reset();  // the store closed under a layer still asking
  EXPECT_FALSE(callerId.enabled());
}

}  // namespace
}  // namespace kestrio
