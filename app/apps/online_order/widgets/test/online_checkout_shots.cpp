// Writes the online checkout's screenshots over a real guest session and a scripted
// places lookup: the service type, today's time slots, the closed notice with the store
// hours, the address with suggestions and with a distance beyond the radius, in the
// site's own look.
// online_checkout_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/online_order/widgets/address_step.h"
#include "app/apps/online_order/widgets/checkout_panel.h"
#include "app/apps/online_order/widgets/test/checkout_test_support.h"
#include "app/state/store/test/fake_clock.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Runs an event loop for the given real time, so that timers, tasks and repaints get their turn;
// main never enters app.exec().
void checkoutShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Split hours with a gap from 14:30 to 17:00 on Tuesday to Friday, one long range on Saturday, and
// Sunday and Monday closed. A closed day still has its key, with an empty slot list.
Json checkoutShotsHours() {
  const auto day = [](bool open, Json ranges) { return Json{{"enabled", open}, {"slots", std::move(ranges)}}; };
  const Json lunchDinner =
      Json::array({Json{{"open", "11:00"}, {"close", "14:30"}}, Json{{"open", "17:00"}, {"close", "21:30"}}});
  return Json{{"monday", day(false, Json::array())},
              {"tuesday", day(true, lunchDinner)},
              {"wednesday", day(true, lunchDinner)},
              {"thursday", day(true, lunchDinner)},
              {"friday", day(true, lunchDinner)},
              {"saturday", day(true, Json::array({Json{{"open", "10:00"}, {"close", "22:00"}}}))},
              {"sunday", day(false, Json::array())}};
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // Has to be set before the QApplication is made, since its constructor picks the platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  storeBackend.onlineSettings = Json{{"settings",
                                      {{"store_name", "Noodle Bar"},
                                       {"store_addr1", "100 Main St"},
                                       {"store_city", "Springfield"},
                                       {"store_state", "IL"},
                                       {"store_zip", "62701"},
                                       {"store_radius", "5"},
                                       {"store_lat", "39.7817"},
                                       {"store_long", "-89.6501"},
                                       {"delivery_fees", {"2.00", "4.00", "9.00"}},
                                       {"by_distance", {2, 5}}}},
                                     {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
                                     {"order_template", {{"data", {{"order", Json::object()}}}}}};
  PublicStoreContext context(box, "s1", storeBackend);
  // The store's settings are loaded first, because the session is built on this context.
  QCoro::waitFor(context.load());
  testing::GuestMenuFixtureBackend orders;
  OnlineOrderSession session(box, context, orders, "s1");
  (void)awaitTask(session.load());
  // Called for its effect on the session; the panels below take their order id from
  // currentOrderId.
  session.getCurrentOnlineOrder();

  testing::CheckoutFakePlaces places;
  places.replies["autocomplete"] =
      Json{{"status", "OK"},
           {"predictions",
            Json::array({Json{{"description", "12 Oak Avenue, Springfield, IL, USA"}, {"place_id", "p1"}},
                         Json{{"description", "120 Oakland Drive, Springfield, IL, USA"}, {"place_id", "p2"}},
                         Json{{"description", "1200 Oak Ridge Road, Chatham, IL, USA"}, {"place_id", "p3"}}})}};
  places.replies["place-details"] = testing::checkoutPlace(true, true);
  // 11265 m is about 7.0 miles or 11.3 km, beyond the store_radius of 5 in either unit.
  places.replies["distance"] = testing::checkoutRoute(11265, "1140s");

  const ThemeData& theme = onlineOrderTheme();
  int failed = 0;
  struct Shot {
    const char* name;
    QTime now;
    const char* kind;
    int steps;  // Continue presses
  };
  // The date used below, 2026-12-17, is a Thursday with the split hours. 12:05 falls in lunch and
  // 17:50 in dinner, while 22:00 is past the 21:30 close and so brings up the notice. The address
  // comes after two presses of Continue, the times after one.
  const std::vector<Shot> shots = {{"type", QTime(12, 5), "pickup", 0},
                                   {"time_slots", QTime(17, 50), "pickup", 1},
                                   {"time_closed", QTime(22, 0), "pickup", 1},
                                   {"address_suggestions", QTime(12, 5), "delivery", 2},
                                   {"address_beyond_radius", QTime(12, 5), "delivery", 2}};
  for (const Shot& s : shots) {
    // Declared before the host, so the panel is destroyed first and never outlives the clock it
    // points to.
    testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), s.now)};
    OnlineOrderCheckoutPanel::Inputs in;
    in.storeId = "s1";
    in.orderId = QString::fromStdString(session.currentOrderId().value_or(""));
    in.initialServiceKind = s.kind;
    in.storeHours = checkoutShotsHours();
    in.customerName = "Ada";
    OnlineOrderCheckoutPanel::Deps d;
    d.store = &context;
    d.session = &session;
    d.backend = &places;
    // Timers and time of day share one fake clock, so the search delay runs out only when the
    // clock is advanced below.
    d.timers = &clock;
    d.clock = &clock;
    auto host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("checkoutShotHost"));
    auto* v = new QVBoxLayout(host.get());
    v->setContentsMargins(0, 0, 0, 0);
    auto* panel = new OnlineOrderCheckoutPanel(std::move(in), std::move(d));
    // The layout gives the panel to the host, which deletes it at the end of the round.
    v->addWidget(panel);
    ui::applyStyle(
        host.get(), ui::paletteFor(theme),
        QStringLiteral("#checkoutShotHost { background: %1; }").arg(ui::css(theme.pageBackground())));
    host->resize(420, 760);
    host->show();
    // The button is asked for again at each press and not kept across a change of step.
    for (int i = 0; i < s.steps; ++i) panel->continueButton()->click();
    checkoutShotsWait(50);
    // The cast gives null on the type and time steps, so these skip straight to the picture.
    if (auto* address = qobject_cast<OnlineOrderAddressStep*>(panel->content())) {
      // The field can take the keyboard focus only in an active window.
      host->activateWindow();
      address->streetField()->setFocus();
      checkoutShotsWait(50);
      if (QString(s.name) == "address_suggestions") {
        address->streetField()->setText(QStringLiteral("12 Oak"));
        // Moves the fake clock by the whole debounce time, so the typed text is searched without a
        // real delay. The wait after it is real time, for the reply and the repaint.
        clock.advance(std::chrono::milliseconds(OnlineOrderAddressStep::kDebounceMs));
        checkoutShotsWait(100);
        // If the typed text brought no suggestions by now, the search is run directly and waited
        // for, so the picture does not depend on timing.
        if (address->suggestions().empty()) QCoro::waitFor(address->_searchAddresses(QStringLiteral("12 Oak")));
      } else {
        // Picks a place as a tap on a suggestion would. The scripted details and the long distance
        // answer it, and waitFor returns once both are handled.
        QCoro::waitFor(address->_onPlaceSelected(online_checkout::Suggestion{"12 Oak", QStringLiteral("p1")}));
        address->aptField()->setText(QStringLiteral("Apt 4B"));
        checkoutShotsWait(100);
      }
    }
    checkoutShotsWait(50);
    // A failed save adds one and the loop goes on, so one bad picture does not cost the others;
    // the exit code is then 1.
    failed += !host->grab().save(QDir(out).filePath(QStringLiteral("online_checkout_%1.png").arg(QLatin1String(s.name))));
  }
  return failed == 0 ? 0 : 1;
}
