// Writes the table page's screenshots in the modern, cafe and dark themes over a real
// guest session: wide with the cart pane, narrow with the bottom bar and with the cart
// sheet, the closed banner, the table order loading and the phone prompt.
// scan_and_order_shots <output folder>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/bottom_sheet.h"

#include <qcoro/qcorosignal.h>

namespace kestrio {
namespace {

// Runs a nested event loop for the given milliseconds. Timers, repaints and suspended coroutines
// go on meanwhile, which a plain sleep would hold up.
void scanAndOrderShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The table lookup that never answers: the page stays in its loading state.
class ScanAndOrderShotsPendingLookup final : public GuestOrderBackend {
 public:
  // The awaited object lives in the coroutine's own frame and nobody renames it, so its signal
  // never comes. The co_return below only completes the function's form.
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    QObject never;
    co_await qCoro(&never, &QObject::objectNameChanged);
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, {});
  }
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, std::nullopt);
  }
};

// Answers the gateway question only.
class ScanAndOrderShotsPayments final : public GuestPaymentBackend {
 public:
  // The function name and arguments are ignored: every question gets the same answer, a configured
  // card gateway.
  QCoro::Task<Json> rpc(QString, Json) override {
    Json answer{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}};
    co_return answer;
  }
  // This is no coroutine, so the exception leaves the call itself rather than a later co_await.
  QCoro::Task<Reply> invoke(QString, Json) override { throw std::runtime_error("not in screenshots"); }
};

enum class ScanAndOrderShot { wideCart, narrowBar, narrowSheet, closed, loading, phonePrompt, badLink };

// Takes each look in each theme, 7 times 3 or 21 pictures, named like
// scan_order_wide_cart_modern.png. A picture that can't be saved is counted and the rest still
// follow; the result is the process exit code, 0 only when all were saved.
int scanAndOrderShots(const QString& out) {
  int failed = 0;
  struct Look {
    const char* name;
    ScanAndOrderShot shot;
    int width, height;
  } looks[] = {
      {"wide_cart", ScanAndOrderShot::wideCart, 1180, 760},
      {"narrow_bar", ScanAndOrderShot::narrowBar, 420, 760},
      {"narrow_sheet", ScanAndOrderShot::narrowSheet, 420, 760},
      {"closed", ScanAndOrderShot::closed, 1000, 640},
      {"loading", ScanAndOrderShot::loading, 1000, 640},
      {"phone_prompt", ScanAndOrderShot::phonePrompt, 420, 760},
      {"bad_link", ScanAndOrderShot::badLink, 420, 760},
  };
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("cafe"), QStringLiteral("dark")}) {
    for (const Look& look : looks) {
      // Each picture gets its own fixture, so no cart or setting carries over from the one before.
      // The page is created last and therefore destroyed first, while the session, context and
      // payments it was given still exist.
      testing::GuestMenuFixture g;
      ScanAndOrderShotsPendingLookup pending;
      Json settings{{"store_name", "Noodle Bar"}, {"require_phone", look.shot == ScanAndOrderShot::phonePrompt}};
      if (look.shot == ScanAndOrderShot::closed) settings["scan_order_open"] = false;
      g.storeBackend.onlineSettings["settings"] = settings;
      // The changed settings sit only in the fake backend until this refresh, which has to finish
      // before the page is built on the context.
      QCoro::waitFor(g.context->refreshSettings());
      if (look.shot == ScanAndOrderShot::loading) {
        // The session is swapped before the page takes its reference; swapped later, the page
        // would be left with a destroyed one.
        g.session = std::make_unique<OnlineOrderSession>(g.box, *g.context, pending, "s1");
        (void)awaitTask(g.session->load());
      }
      // The table's link carried its token, except in the bad-link look.
      if (look.shot != ScanAndOrderShot::badLink) g.session->setTableToken("T5", "token-of-T5");
      ScanAndOrderShotsPayments payments;
      ScanAndOrderPage::Deps deps;
      deps.payments = &payments;
      deps.haptic = [] {};
      auto page = std::make_unique<ScanAndOrderPage>(QStringLiteral("s1"), QStringLiteral("T5"), *g.session, *g.context,
                                                     g.context->menu(), std::move(deps));
      page->applyTheme(theme);
      page->resize(look.width, look.height);
      page->show();
      scanAndOrderShotsWait(100);
      GuestPageMechanics& m = page->mechanics();
      if (look.shot != ScanAndOrderShot::loading && look.shot != ScanAndOrderShot::badLink) {
        m.customerPhone = QStringLiteral("(555) 123-4567");
        for (const char* item : {"udon", "tea"}) {
          // Converted to a string because comparing two char pointers would compare addresses, not
          // letters.
          const char* cat = std::string(item) == "tea" ? "c-drink" : "c-noodle";
          QCoro::waitFor(m.addItemToCart(item, QString::fromLatin1(item), cat));
        }
        QCoro::waitFor(m.addItemToCartWithSubPrice("soup", QStringLiteral("Miso Soup"), "c-noodle",
                                                   Json{{"id", "l"}, {"size", "Large"}, {"price", "10.50"}}));
        page->menuView()->tapCategory("c-noodle");
        // A message left from adding the items would otherwise show in the picture.
        page->snacks()->dismiss();
      }
      QWidget* shot = page.get();
      if (look.shot == ScanAndOrderShot::wideCart || look.shot == ScanAndOrderShot::narrowSheet) m.toggleCart();
      if (look.shot == ScanAndOrderShot::phonePrompt) {
        // With the guest verified but no phone number, placing the order leads to the phone
        // question. The order task is connected rather than waited for, as it can't end before the
        // prompt is answered.
        m.verified = true;
        m.customerPhone.clear();
        QCoro::connect(page->placeOrder(), page.get(), [](bool) {});
        scanAndOrderShotsWait(200);
        // The prompt is a window of its own, so it is grabbed in place of the page.
        if (page->phonePrompt()) shot = page->phonePrompt();
      }
      scanAndOrderShotsWait(500);
      const QString file = QDir(out).filePath(QStringLiteral("scan_order_%1_%2.png").arg(look.name, theme));
      failed += !shot->grab().save(file);
      // Closing the prompt and the sheet, then waiting briefly, lets the code suspended on them
      // finish before the page is destroyed.
      if (page->phonePrompt()) page->phonePrompt()->reject();
      if (page->openSheet()) page->openSheet()->finish();
      scanAndOrderShotsWait(50);
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is constructed, so this has to come
  // first. Offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Creates missing parent folders too; saving a picture does not create its folder.
  QDir().mkpath(out);
  return kestrio::scanAndOrderShots(out);
}
