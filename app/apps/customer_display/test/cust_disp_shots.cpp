// Writes the customer display's screenshots in the modern and dark themes: the welcome,
// an order, and the order under "Please Tap, Insert, or Swipe Card". A POS station
// sends the messages over a throwaway test backend.
// cust_disp_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/customer_display/cust_disp_screen.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_setup.h"
#include "app/services/messages/msg_session.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Runs a nested event loop instead of sleeping, so messages, timers and repaints go on during the
// wait.
void custDispShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Sample order covering the line forms: sub-items, a free sub-item, a ready subtotal, a separator
// without a name, a fractional count, a to-go line and a voided one. The totals agree: 50.25 +
// 4.15 + 7.54 - 2.00 = 59.94 by credit, and 1.80 less gives 58.14 by cash. The service fee is 15%
// of 50.25, rounded to 7.54.
const char* kCustDispShotsOrder = R"json({"data": {
  "details": [
    {"name": "Spicy Beef Noodle Soup", "count": 2, "unit_price": "13.95", "status": "PLACED",
     "subs": [{"name": "Extra beef", "count": 1, "unit_price": "3.00"},
              {"name": "Soft egg", "count": 2, "unit_price": "1.25"}]},
    {"name": "Pork Dumplings", "count": 1, "sub_total": "8.50", "status": "PLACED", "mod_label": "(8 pcs)"},
    {"kind": "SEPARATOR"},
    {"name": "Jasmine Milk Tea", "count": 0.5, "unit_price": "5.50", "togo": true},
    {"name": "Sesame Balls", "count": 1, "unit_price": "4.75", "status": "VOID"},
    {"name": "Scallion Pancake", "count": 1, "unit_price": "6.25",
     "subs": [{"name": "Chili oil", "count": 1, "unit_price": "0.00"}]}
  ],
  "order": {"item_count": 5, "sub_total": "50.25", "tax": {"total": "4.15"},
            "grat": {"total": "7.54", "data": {"service_fee": {"amount": "7.54", "value": 0.15}}},
            "disc": {"total": "2.00", "data": {"dollar_disc": {"amount": "2.00"}}},
            "enable_cd": true, "is_cd2": true, "cd_dollar": "1.80",
            "pay_by_cash": "58.14", "pay_by_credit": "59.94", "grand_total": "59.94"}}})json";

// Signs in at construction and connects in open, since the store can be created only once both
// members exist. A failed sign-in leaves userId empty and its reason in the caller's error string.
struct CustDispShotsStation {
  events_test::Member member;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<MsgSession> messages;
  CustDispShotsStation(const char* who, QString& error) : member(events_test::trySignIn(who, error)) {}
  void open(const QString& storeId, const QString& station) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    messages = std::make_unique<MsgSession>(*events, station, storeId, *member.client);
    QCoro::waitFor(events->start());
  }
  // The pointers are still null when the run ends early, after a failed sign-in or store creation.
  ~CustDispShotsStation() {
    if (events) events->dispose();
    if (messages) messages->dispose();
  }
};

// Returns 0 when every image was written, 1 when the setup failed, and otherwise the number of
// images that could not be saved.
int custDispShots(const QString& out) {
  QString error;
  CustDispShotsStation display("cust-disp-shots", error), pos("cust-disp-shots-pos", error);
  if (display.member.userId.isEmpty() || pos.member.userId.isEmpty()) {
    qWarning("sign-in failed: %s", qPrintable(error));
    return 1;
  }
  const QString storeId = events_test::tryCreateStore({&display.member, &pos.member}, error);
  if (storeId.isEmpty()) {
    qWarning("store failed: %s", qPrintable(error));
    return 1;
  }
  display.open(storeId, QStringLiteral("disp"));
  pos.open(storeId, QStringLiteral("pos"));
  // Polls up to 200 times at 50 ms, about 10 seconds, with the event loop running so that the
  // connection can make progress.
  for (int i = 0; i < 200 && !events_test::connected(*display.events); ++i) custDispShotsWait(50);

  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  // Declared after the folder and the backend it uses, so it is destroyed before them.
  StoreContext context(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId, storeBackend);
  (void)awaitTask(context.load());
  (void)awaitTask(context.setStation(QStringLiteral("disp")));
  JsonPath path{"data"};
  (void)awaitTask(context.documents().custDisp().set_curr_and_save(
      std::move(path), Json{{"stations", {{"disp", {{"welcome_msg", "Welcome to Kiko Noodle House!"}}}}}}));

  CustDispHelper sender(*pos.messages, QStringLiteral("disp"));
  // Sends one status and then gives the display 800 ms to receive it and redraw. The wait is a
  // fixed time, not a check of what is shown.
  auto send = [&](const char* status, Json order = nullptr) {
    const QString id = QStringLiteral("o1"), s = QString::fromLatin1(status);
    awaitTask([&]() -> QCoro::Task<int> {
      if (s == QLatin1String("idle"))
        co_await sender.clearDisplay();
      else
        co_await sender.setDisplay(id, s, order);
      co_return 0;
    }());
    custDispShotsWait(800);
  };

  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    const ThemeData& data = getThemeData(theme);
    // Each theme gets a fresh frame and screen, destroyed at the end of the round. The stations
    // and the context live outside the loop and are shared by both rounds.
    auto frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    CustDispScreenDeps deps;
    deps.messages = display.messages.get();
    deps.store = &context;
    layout->addWidget(new CustDispScreen(storeId, [] {}, std::move(deps)));
    ui::applyStyle(frame.get(), ui::paletteFor(data), themeStyleSheet(data));
    applyThemePalette(frame.get(), data);
    frame->resize(1280, 800);
    frame->show();
    // Lets pending layout and painting settle, then grabs the frame. The theme ends the file name,
    // as in "cust_disp_order_dark.png", so the rounds don't overwrite each other. A failed save
    // adds one to the count.
    const auto save = [&](const char* name) {
      custDispShotsWait(300);
      failed += !frame->grab().save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(QString::fromLatin1(name), theme)));
    };
    // Needed above all in the second round, where the station's last status is still
    // "awaitingCard" from the first.
    send("idle");
    save("cust_disp_welcome");
    send("order", Json::parse(kCustDispShotsOrder));
    save("cust_disp_order");
    // Carries no order, so the overlay is drawn over the lines sent just before.
    send("awaitingCard");
    save("cust_disp_awaiting_card");
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The result becomes the exit status, so a calling script sees a nonzero value when an image is
  // missing.
  return kestrio::custDispShots(out);
}
