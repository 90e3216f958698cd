// Writes the web ordering page's screenshots in the site's own look over a real guest
// session: wide and narrow with an order, the account menu, the profile with an order
// open, and the narrow cart sheet holding the checkout.
// online_order_page_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/online_order/online_order_page.h"
#include "app/apps/online_order/widgets/profile_page.h"
#include "app/state/store/test/fake_clock.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Runs a nested event loop for the given time, so timers, layouts and coroutine replies go on
// while the caller waits; a plain sleep would stop them all.
void onlineOrderPageShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The guest procedures the page and its profile ask for.
class OnlineOrderPageShotsBackend final : public GuestPaymentBackend {
 public:
  // Answers by procedure name: a profile, a list of two orders, and the gateway settings for
  // whatever else is asked. The last branch is a catch-all, so a procedure newly called by the
  // page gets gateway data here and no error.
  QCoro::Task<Json> rpc(QString function, Json) override {
    Json answer;
    if (function == u"customer_profile_read") {
      answer = Json{{"name", "Ada Park"},   {"email", "ada@example.com"}, {"street", "12 Oak Avenue"},
                    {"city", "Springfield"}, {"state", "IL"},             {"zip", "62704"}};
    } else if (function == u"get_customer_orders") {
      // Count and price are texts, and the lines share one item id and category id whatever their
      // name, so the name is what tells them apart.
      const auto line = [](const char* name, const char* count, const char* price, Json subs = Json::array()) {
        return Json{{"name", name},         {"count", count},          {"unit_price", price},
                    {"item_id", "udon"},    {"cat_id", "c-noodle"},    {"subs", subs}};
      };
      // The two orders differ in shape: the completed one holds a grand_total and a line with a
      // sub item, the Ready one holds a balance and no grand_total.
      answer = Json::array(
          {Json{{"status", "completed"},
                {"submitted_at", "2026-12-15T18:42:00"},
                {"data",
                 {{"data",
                   {{"order", {{"grand_total", "31.75"}}},
                    {"details", Json::array({line("Ramen", "2", "11.00", Json::array({Json{{"name", "Egg"}}})),
                                             line("Udon", "1", "9.00")})}}}}}},
           Json{{"status", "Ready"},
                {"submitted_at", "2026-12-10T12:05:00"},
                {"data", {{"data", {{"order", {{"balance", "9.00"}}}, {"details", Json::array({line("Udon", "1", "9.00")})}}}}}}});
    } else {
      answer = Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}};
    }
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString, Json) override { throw std::runtime_error("not in screenshots"); }
};

// The host owns the page through Qt's parent link, so page is valid only as long as host is.
struct OnlineOrderPageShotsHost {
  std::unique_ptr<QWidget> host;
  OnlineOrderPage* page = nullptr;
};

// Builds the page in a host styled like the shell's frame and returns once it has been shown and
// redrawn. The page is given pointers to the backend, the images and the clock and references into
// the fixture, so all of these must outlive the returned host.
OnlineOrderPageShotsHost onlineOrderPageShotsOpen(testing::GuestMenuFixture& fx, OnlineOrderPageShotsBackend& backend,
                                                  NetworkImageLoader& images, testing::FakeClock& clock, int width,
                                                  int height) {
  OnlineOrderPageShotsHost h;
  h.host = std::make_unique<QWidget>();
  // The style sheet below selects by this name; if the two differ, the page background is not
  // applied.
  h.host->setObjectName(QStringLiteral("onlineOrderFrame"));
  h.host->setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(h.host.get());
  v->setContentsMargins(0, 0, 0, 0);
  OnlineOrderPage::Deps d;
  d.currentUser = [] { return Json{{"phone", "5550142"}, {"email", "ada@example.com"}}; };
  d.backend = &backend;
  d.publicWebBase = QStringLiteral("https://order.example");
  d.haptic = [] {};
  d.images = &images;
  d.timers = &clock;
  d.clock = &clock;
  h.page = new OnlineOrderPage(QStringLiteral("s1"), *fx.session, *fx.context, nullptr, std::move(d));
  v->addWidget(h.page);
  const ThemeData& theme = onlineOrderTheme();
  ui::applyStyle(h.host.get(), ui::paletteFor(theme),
                 QStringLiteral("#onlineOrderFrame { background: %1; }").arg(ui::css(theme.pageBackground())));
  h.host->resize(width, height);
  h.host->show();
  // The first wait lets the shown page settle, then a redraw is forced, and the second wait lets
  // its result be laid out before the caller grabs the host.
  onlineOrderPageShotsWait(150);
  h.page->redrawNow();
  onlineOrderPageShotsWait(100);
  return h;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // Must be set before QApplication is constructed, since that is when the platform plugin is
  // chosen. The offscreen one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // Returns false when the image could not be written; the callers add the negated result to
  // failed, so one bad file does not stop the remaining shots.
  const auto save = [&out](const QImage& image, const char* name) {
    return image.save(QDir(out).filePath(QStringLiteral("%1.png").arg(QLatin1String(name))));
  };

  testing::GuestMenuFixture fx;
  fx.storeBackend.onlineSettings["settings"] = Json{{"store_name", "Noodle Bar"},
                                                    {"store_addr1", "100 Main St"},
                                                    {"store_city", "Springfield"},
                                                    {"store_state", "IL"},
                                                    {"store_zip", "62701"},
                                                    {"online_fee", "1.50"}};
  // The settings above were put into the backend after the fixture was made, so the context has to
  // fetch them again before a page reads it.
  QCoro::waitFor(fx.context->refreshSettings());
  (void)fx.session->getCurrentOnlineOrder();
  // Both blocks below open their page on this one session, so the wide and the narrow shots show
  // the same order: two udon, a soup and a tea.
  fx.add("c-noodle", "udon", 2);
  fx.add("c-noodle", "soup");
  fx.add("c-drink", "tea");
  OnlineOrderPageShotsBackend backend;
  NetworkImageLoader images;
  // A fixed date and time, so what the page takes from its clock is the same on each run.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(17, 50))};
  int failed = 0;

  {
    // h lives in this block, so the wide page is gone before the narrow one opens on the same
    // session.
    auto h = onlineOrderPageShotsOpen(fx, backend, images, clock, 1280, 800);
    failed += !save(h.host->grab().toImage(), "online_order_page_wide");

    // The account menu is a window of its own: drawn onto the page below its button.
    QMenu* menu = h.page->accountMenu();
    QToolButton* more = h.page->moreButton();
    // The button's lower right corner in the host's coordinates. The menu's right edge is lined up
    // with it: with at.x() 1270 and a menu 200 wide, drawing starts at x 1070. The max with 0
    // keeps a menu wider than at.x() from being cut off on the left.
    const QPoint at = more->mapTo(h.host.get(), QPoint(more->width(), more->height()));
    menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    onlineOrderPageShotsWait(100);
    QImage page = h.host->grab().toImage();
    const QImage popup = menu->grab().toImage();
    {
      // The inner scope ends the painter before the image is saved.
      QPainter p(&page);
      p.drawImage(QPoint(std::max(0, at.x() - popup.width()), at.y()), popup);
    }
    menu->hide();
    failed += !save(page, "online_order_account_menu");

    h.page->chooseAccountEntry(QStringLiteral("profile"));
    onlineOrderPageShotsWait(200);
    h.page->redrawNow();
    onlineOrderPageShotsWait(200);
    if (OnlineOrderProfilePage* profile = h.page->profilePage()) {
      // Opens the first order's card so that its lines are in the shot. If there is no profile
      // page, the run counts a failure but still saves the image, which then shows what was there
      // instead.
      if (!profile->cards().empty()) profile->toggleCard(0);
    } else {
      ++failed;
    }
    onlineOrderPageShotsWait(100);
    failed += !save(h.host->grab().toImage(), "online_order_profile");
  }
  {
    auto h = onlineOrderPageShotsOpen(fx, backend, images, clock, 420, 820);
    // Opens the noodle category first, so the narrow shot shows dishes under an open heading.
    if (AccordionMenuView* menu = h.page->menuView()) menu->tapCategory("c-noodle");
    onlineOrderPageShotsWait(100);
    failed += !save(h.host->grab().toImage(), "online_order_page_narrow");
    h.page->toggleCart();
    onlineOrderPageShotsWait(100);
    // The cart sheet was opened by toggleCart() above; the checkout panel is looked up in that
    // sheet, so this order of calls matters.
    h.page->openCheckout(true);
    onlineOrderPageShotsWait(200);
    if (OnlineOrderCheckoutPanel* panel = h.page->sheetCheckoutPanel()) {
      // Clicks through the panel's own button, so the shot is taken after the panel has handled
      // the step as it would for a guest.
      panel->continueButton()->click();
    } else {
      ++failed;
    }
    onlineOrderPageShotsWait(150);
    failed += !save(h.host->grab().toImage(), "online_order_cart_sheet_checkout");
    // Finishes a sheet that is still open while the page and its host exist; both go at the end of
    // this block.
    if (BottomSheet* sheet = h.page->openSheet()) sheet->finish();
  }
  // Exit code 1 if a file could not be saved or an expected page or panel was absent.
  return failed == 0 ? 0 : 1;
}
