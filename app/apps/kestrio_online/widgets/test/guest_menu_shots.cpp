// Writes the guest menu views' screenshots in the modern, cafe and dark themes over a
// real guest session: the accordion (compact and normal) with an open category, the
// gallery dialog, the item editor with groups and sizes, the cart line list, and the card
// form empty and with its messages, and the hosted checkout dialog opening, waiting, timed
// out, confirmed and asking to cancel.
// guest_menu_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/card_form_dialog.h"
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/platform/url_launcher.h"
#include "app/state/store/test/fake_clock.h"
#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/apps/kestrio_online/widgets/item_editor.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/kestrio_online/widgets/ticket_quick_edit.h"
#include "app/router/detached_task.h"
#include "app/state/menu_session.h"
#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Keeps the event loop running while it waits, so detached coroutines, timers and repaints make
// progress between two steps of a shot.
void guestMenuShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A themed page around one view.
std::unique_ptr<QWidget> guestMenuShotsHost(const QString& theme, QWidget* child, QSize size) {
  auto host = std::make_unique<QWidget>();
  host->setObjectName(QStringLiteral("guestShotHost"));
  auto* v = new QVBoxLayout(host.get());
  v->setContentsMargins(0, 0, 0, 0);
  // From here the host owns the child, and deleting the host at the end of a scope deletes the
  // view or page with it.
  child->setParent(host.get());
  v->addWidget(child);
  ui::applyStyle(host.get(), ui::paletteFor(theme),
                 QStringLiteral("#guestShotHost { background: %1; }").arg(ui::css(getThemeData(theme).pageBackground())));
  host->resize(size);
  host->show();
  return host;
}

// The order the shots show: plain and multi-price lines with counts, one sent line.
void guestMenuShotsOrder(testing::GuestMenuFixture& g) {
  const std::string ramen = g.add("c-noodle", "ramen");
  // The four ids are the whole of grp-top, which gives the ramen enough modifiers to fill a row of
  // chips. The entry for m-egg is read from the loaded menu, not written out again.
  QCoro::waitFor(g.session->setDetailMods(ramen, -1, {"m-egg", "m-pork", "m-corn", "m-nori"}, 2, "m-egg",
                                          g.context->menu()->orig({"data", "modifier", "m-egg"}), g.orderId()));
  g.add("c-noodle", "udon", 2);
  const std::string soup = g.add("c-noodle", "soup");
  // Repeats the fixture's large size in full, id included, because views find the chosen size by
  // comparing ids.
  QCoro::waitFor(g.session->setDetailSubPrice(soup, -1, g.orderId(),
                                              Json{{"id", "l"}, {"size", "Large"}, {"price", "10.50"}}));
  const std::string tea = g.add("c-drink", "tea", 2);
  // Marked after it was added, so the list has a sent line beside three that are still open.
  g.editLine(tea, [](Json& l) { l["submitted"] = true; });
}

// Opens nothing: the shots show the dialog as it waits.
class GuestShotsLauncher final : public UrlLauncher {
 public:
  // Answers canLaunchUrl, while launchUrl reports success either way. The "opening" look sets it
  // to false to hold the dialog at that stage.
  bool open = true;
  bool canLaunchUrl(const QUrl&) override { return open; }
  bool launchUrl(const QUrl&) override { return true; }
};

// Goes through the views theme by theme, with a block and its own fixture or page for each, so
// that widgets are gone before the next block starts. The result is the number of images that
// could not be saved.
int guestMenuShots(const QString& out) {
  int failed = 0;
  // The wait before each grab lets layout and pending updates settle, so callers can save straight
  // after a change.
  const auto save = [&](QWidget* w, const QString& name) {
    guestMenuShotsWait(250);
    failed += !w->grab().save(QDir(out).filePath(name));
  };
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("cafe"), QStringLiteral("dark")}) {
    for (const bool compact : {true, false}) {
      // Declared before the host so that it outlives the view drawn from its menu and order.
      testing::GuestMenuFixture g;
      guestMenuShotsOrder(g);
      AccordionMenuView::Fields f;
      f.menu = g.context->menu();
      // Taken after the order is filled, since the view is given the draft as it stands now and
      // the item counts come from it.
      f.draftOrder = g.draft();
      f.compact = compact;
      f.spacing = compact ? 8 : 16;
      auto* view = new AccordionMenuView(f);
      auto host = guestMenuShotsHost(theme, view, compact ? QSize(390, 760) : QSize(720, 760));
      // Opens the category that shows the most kinds of item: one with pictures, one with an icon
      // and one with sizes.
      view->tapCategory("c-noodle");
      save(host.get(), QStringLiteral("guest_accordion_%1_%2.png").arg(compact ? "compact" : "normal", theme));
    }
    {
      testing::GuestMenuFixture g;
      auto* page = new QWidget;
      auto host = guestMenuShotsHost(theme, page, QSize(720, 900));
      // The call does not finish until the dialog closes, so it runs detached and this function
      // goes on to find and grab the dialog. Awaiting it here would leave nobody to close it.
      runDetached(showScanAndOrderGalleryDialog(
          page, []() -> QCoro::Task<> { co_return; },
          {"https://img.example/ramen1.png", "https://img.example/ramen2.png"}));
      guestMenuShotsWait(300);
      for (auto* d : host->findChildren<ScanAndOrderGalleryDialog*>()) {
        save(d, QStringLiteral("guest_gallery_dialog_%1.png").arg(theme));
        // Closing the dialog also lets the detached coroutine come to its end.
        d->reject();
      }
    }
    {
      testing::GuestMenuFixture g;
      guestMenuShotsOrder(g);
      const std::string line = g.session->snapshot(g.orderId())->at("data").at("details").at(0).at("id");
      // The fixture gives this item no sizes, so they are written into the line. The chosen id "r"
      // costs 12.50, which agrees with the price label.
      g.editLine(line, [](Json& l) {
        l["has_sub_prices"] = true;
        l["sub_prices"] = Json::array({Json{{"id", "r"}, {"size", "Regular"}, {"price", "12.50"}},
                                       Json{{"id", "x"}, {"size", "Large"}, {"price", 15}}});
        l["sub_price_id"] = "r";
        l["description"] = "Pork broth, egg, scallion";
        l["price_label"] = "$12.50";
      });
      auto* editor = new ScanAndOrderItemEditor(*g.session, *g.context, g.orderId(), line, [] {}, [] {});
      auto host = guestMenuShotsHost(theme, editor, QSize(400, 600));
      host->layout()->setContentsMargins(16, 16, 16, 16);
      // Waits for the choice to be stored, so the image shows it selected. Shoyu has a price of
      // -1, which puts a negative modifier in the picture.
      QCoro::waitFor(editor->toggleModifier("grp-broth", "m-shoyu"));
      save(host.get(), QStringLiteral("guest_item_editor_%1.png").arg(theme));
    }
    for (const bool checked : {false, true}) {
      auto* page = new QWidget;
      auto host = guestMenuShotsHost(theme, page, QSize(720, 700));
      // The page goes in as a parameter, not a capture: parameters are copied into the coroutine's
      // frame, while captures would vanish with the temporary lambda.
      runDetached([](QWidget* p) -> QCoro::Task<> { co_await MagensaCardFormDialog::show(p, 24.5); }(page));
      guestMenuShotsWait(300);
      for (auto* d : host->findChildren<MagensaCardFormDialog*>()) {
        if (checked) {
          // Three entries that fail: the last digit breaks the card number's check digit (it would
          // have to end in 1), 13 is not a month, and the security code has two digits. The click
          // on pay then brings out the messages.
          QTest::keyClicks(d->numberField(), "4111111111111112");
          QTest::keyClicks(d->expiryField(), "1329");
          QTest::keyClicks(d->cvvField(), "12");
          d->payButton()->click();
        } else {
          // Half a number and no click, to show the form while the guest is still typing.
          QTest::keyClicks(d->numberField(), "41111111");
        }
        save(d, QStringLiteral("guest_card_form_%1_%2.png").arg(checked ? "messages" : "typing", theme));
        d->reject();
      }
    }
    for (const QString look : {"opening", "waiting", "timed_out", "confirmed", "cancel"}) {
      // A clock moved by hand, so a timeout of minutes costs no real time. The dialog has raw
      // pointers to it and to the launcher, so both are declared before the host.
      testing::FakeClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
      GuestShotsLauncher launcher;
      launcher.open = look != "opening";
      auto* page = new QWidget;
      auto host = guestMenuShotsHost(theme, page, QSize(720, 700));
      CodePayCheckoutOptions options;
      options.orderId = "order-1";
      options.isPendingPayment = true;
      CodePayCheckoutDeps deps;
      deps.launcher = &launcher;
      deps.timers = &clock;
      // Captures the look by value, as the query is copied into the dialog's coroutine. It reports
      // APPROVED for the confirmed look and PENDING for the rest.
      deps.statusQuery = [look](QString, QString) -> QCoro::Task<Result<bool, Json>> {
        co_return Result<bool, Json>::success(true, Json{{"status", look == "confirmed" ? "APPROVED" : "PENDING"}});
      };
      runDetached([](QWidget* p, CodePayCheckoutOptions o, CodePayCheckoutDeps d) -> QCoro::Task<> {
        co_await CodePayCheckoutDialog::show("http://127.0.0.1:54321/checkout/s1", p, "pay-1", o, d);
      }(page, options, deps));
      guestMenuShotsWait(300);
      for (auto* d : host->findChildren<CodePayCheckoutDialog*>()) {
        // A jump of 300 seconds takes the timed-out look past its limit, while 3 seconds leave the
        // others early in their wait. The pause after it lets the answers to status queries come
        // in.
        clock.advanceSecs(look == "timed_out" ? 300 : 3);
        guestMenuShotsWait(100);
        if (look == "cancel") {
          // For this look the image is of the question the click opens, not of the checkout dialog
          // behind it.
          d->cancelButton()->click();
          guestMenuShotsWait(200);
          if (d->cancelConfirmation()) save(d->cancelConfirmation(), QStringLiteral("guest_codepay_cancel_%1.png").arg(theme));
          d->cancelConfirmation()->reject();
        } else {
          save(d, QStringLiteral("guest_codepay_%1_%2.png").arg(look, theme));
        }
        d->reject();
        // Lets the closed dialog's coroutine finish before the launcher and clock go out of scope.
        guestMenuShotsWait(50);
      }
    }
    {
      testing::GuestMenuFixture g;
      guestMenuShotsOrder(g);
      // Both callbacks are empty, which the list allows: it checks them before calling, so its
      // buttons would simply do nothing.
      auto* list = new ScanAndOrderTicketQuickEdit(*g.session, *g.context, g.orderId(), {}, {});
      auto host = guestMenuShotsHost(theme, list, QSize(420, 760));
      save(host.get(), QStringLiteral("guest_cart_lines_%1.png").arg(theme));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Set before the application object exists, because the platform is chosen in its constructor.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // The count of failed saves becomes the exit status, so 0 means each attempted save worked.
  return kestrio::guestMenuShots(out);
}
