// Renders the kiosk and tableside covers and order screens, the picture gallery and
// the guest tip and signature dialogs offscreen in the modern and dark themes:
// self_service_screens_shots <output folder>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <string_view>
#include <tuple>
#include <QVBoxLayout>

#include "app/apps/kiosk/dialogs/payment_success_dialog.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/screens/kiosk_cover_page.h"
#include "app/apps/kiosk/screens/kiosk_order_page.h"
#include "app/apps/kiosk/widgets/self_service_image_gallery.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/ticket/test/shot_support.h"
#include "app/apps/tableside/screens/tableside_cover_page.h"
#include "app/apps/tableside/screens/tableside_order_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/theme/theme_style.h"
#include "app/widgets/network_image/network_image.h"

namespace kestrio {
namespace {

// Starts from the stage's default documents and changes only what the pictures need, so ids such
// as i2, i3 and c2 must exist there. Category c2 is given six items, two from the defaults and
// four defined here. The returned value is a fresh set for one stage.
Json selfServiceShotDocuments() {
  Json docs = testing::OrderPageStage::defaultDocuments();
  // A reference into docs, so the writes below change the document that is returned.
  Json& menu = docs["menu"]["data"]["menu"];
  // Replaces the category's whole item list. An id added here needs an entry in the menu as well,
  // as i5 to i8 get below.
  menu["c2"]["subs"] = Json{"i2", "i3", "i5", "i6", "i7", "i8"};
  menu["i5"] = Json::parse(R"({"id": "i5", "kind": "ITEM", "name": "Margherita Pizza", "icon": "🍕", "use_icon": true,
      "description": "Tomato, mozzarella, basil", "prices": {"unit_price": {"price": "12.00"}}})");
  menu["i6"] = Json::parse(R"({"id": "i6", "kind": "ITEM", "name": "Iced Tea", "icon": "🧋", "use_icon": true,
      "prices": {"unit_price": {"price": "3.25"}}})");
  menu["i7"] = Json::parse(R"({"id": "i7", "kind": "ITEM", "name": "Chocolate Cake", "icon": "🍰", "use_icon": true,
      "description": "A warm slice with cream", "prices": {"unit_price": {"price": "6.50"}}})");
  menu["i8"] = Json::parse(R"({"id": "i8", "kind": "ITEM", "name": "Fish Tacos", "icon": "🌮", "use_icon": true,
      "prices": {"unit_price": {"price": "11.00"}}})");
  // The key is the station id that main passes to setStation before it builds a page; change one
  // and the other must follow, or the station has no entry in the table map. The braces nest to
  // data, then table_map, then stA with 12.
  docs["table_side_admin"] = Json{{"data", {{"table_map", {{"stA", 12}}}}}};
  docs["kiosk_admin"] = Json{{"data", {{"num_of_column", 3}}}};
  return docs;
}

// A draft with a few lines of the shown category.
void selfServiceShotDraft(testing::OrderPageStage& stage, SelfServiceOrderScreen& page) {
  // The order and its lines are written to the stage first and the page adopts the finished draft
  // by its id afterwards. The item and category ids must be those of selfServiceShotDocuments. Two
  // pizzas at 12.00 and one tea at 3.25 make 27.25 before any tax.
  const std::string id = stage.newOrder("pickup");
  stage.addLine(id, testing::OrderPageStage::line("l1", Json{{"item_id", "i5"}, {"cat_id", "c2"}, {"count", 2},
                                                            {"name", "Margherita Pizza"}, {"unit_price", "12.00"}}));
  stage.addLine(id, testing::OrderPageStage::line("l2", Json{{"item_id", "i6"}, {"cat_id", "c2"}, {"count", 1},
                                                            {"name", "Iced Tea"}, {"unit_price", "3.25"}}));
  // Adopting ties the page's state to the order made above; the category is then set to c2, the
  // one both lines belong to, so the drafted items are among the tiles shown.
  page.state().adoptDraft(id);
  page.state().selectCategory("c2");
}

// Prepares a window the caller owns and returns that same window. It gives the window its layout,
// so it must run before anything calls window.layout(), and just once for a window. The layout
// belongs to the window and goes with it.
QWidget* selfServiceShotHost(QWidget& window, int w, int h) {
  window.resize(w, h);
  auto* layout = new QVBoxLayout(&window);
  // Without margins a page gets the full window size, which is what decides its size class and its
  // columns.
  layout->setContentsMargins(0, 0, 0, 0);
  ui::setRole(&window, "page");
  // Has Qt paint the style sheet's background on this bare widget, so parts a page leaves
  // uncovered follow the style as well.
  window.setAttribute(Qt::WA_StyledBackground);
  return &window;
}

}  // namespace
}  // namespace kestrio

// Runs through the scenes once for each theme. A scene builds its own window, and its own stage
// where it needs a store, so nothing carries over from the picture before. What the shoot calls
// return is added up and becomes the exit status.
int main(int argc, char** argv) {
  using namespace kestrio;
  // Has to come before the QApplication, because Qt picks its platform plugin while that object is
  // constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    // Covers: kiosk large and compact, tableside with its chip.
    struct Cover {
      const char* name;
      bool kiosk;
      int w, h;
    };
    // The sizes land in different classes of the cover rules: 1400 is above the kiosk's height
    // limit of 1000, 480 is below its width limit of 600, and 1024 by 700 is wide for tableside.
    // At the kiosk the height is decisive first, so a large cover may also be narrow.
    for (const Cover& c : {Cover{"kiosk_cover_large", true, 1080, 1400}, Cover{"kiosk_cover_compact", true, 480, 860},
                           Cover{"tableside_cover", false, 1024, 700}}) {
      // Declared before the window on purpose of lifetime: locals are destroyed in reverse, so the
      // window and the page in it go while the store that deps.store points to still exists. The
      // later scenes with a stage keep the same order.
      testing::OrderPageStage stage(selfServiceShotDocuments());
      (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
      QWidget window;
      selfServiceShotHost(window, c.w, c.h);
      SelfServiceCoverDeps deps;
      deps.store = &stage.store().context();
      deps.actions = stage.appBarActions();
      // The two page types need the casts to give the conditional one common type. The page has no
      // parent yet; adding it to the layout hands it to the window, which deletes it.
      QWidget* cover = c.kiosk ? static_cast<QWidget*>(new KioskCoverPage(QStringLiteral("S1"), deps))
                               : static_cast<QWidget*>(new TableSideCoverPage(QStringLiteral("S1"), deps));
      window.layout()->addWidget(cover);
      // The file name joins the cover's name and the theme, as in kiosk_cover_large_modern.png.
      failures += shots::shoot(window, out + QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(c.name), theme), theme);
    }
    // Order screens with the cart closed and open; the kiosk's also at the compact width
    // (modern theme only).
    struct OrderShot {
      bool kiosk;
      bool narrow;
    };
    // Three setups with the cart closed and open make six pictures in the modern theme. The dark
    // theme skips the narrow setup and makes four.
    for (const OrderShot o : {OrderShot{true, false}, OrderShot{false, false}, OrderShot{true, true}})
      for (const bool open : {false, true}) {
        const bool kiosk = o.kiosk;
        if (o.narrow && theme != QLatin1String("modern")) continue;
        testing::OrderPageStage stage(selfServiceShotDocuments());
        (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
        QWidget window;
        // Narrow is tested first, so the compact kiosk gets 560 and not 1280; tableside gets 1180.
        selfServiceShotHost(window, o.narrow ? 560 : kiosk ? 1280 : 1180, 800);
        const ThemeData& data = getThemeData(theme);
        // The window is themed and styled before the page is put in it, so the page is first shown
        // inside a styled window.
        applyTheme(&window, data);
        ui::applyStyle(&window, ui::paletteFor(data));
        OrderPageEnv env = stage.env();
        env.actions = stage.appBarActions();
        SelfServiceOrderScreen* page = kiosk ? static_cast<SelfServiceOrderScreen*>(new KioskOrderPage(env, "S1"))
                                             : static_cast<SelfServiceOrderScreen*>(new TableSideOrderPage(env, "S1"));
        window.layout()->addWidget(page);
        window.show();
        selfServiceShotDraft(stage, *page);
        // Counts on a new page starting with its cart closed, so that a single toggle opens it.
        if (open) page->state()._toggleCart();
        // Runs the event loop so that work the page has queued, such as bringing in the cart, is
        // done before the explicit render and the picture.
        shots::wait(400);
        page->render();
        // The third marker is either empty or carries its own underscore, which keeps the names
        // regular: kiosk_order_cart_modern.png and kiosk_order_cart_narrow_modern.png.
        failures += shots::shoot(window,
                                 out + QStringLiteral("/%1_order_%2%3_%4.png")
                                           .arg(kiosk ? "kiosk" : "tableside", open ? "cart" : "menu",
                                                o.narrow ? "_narrow" : "", theme),
                                 theme, 600);
      }
    // The kiosk over the demo store's menu at 1280 x 800, its first category as a guest
    // meets it, the cart closed and open.
    // The cafe theme too: its bar is in the accent colour.
    for (const QString look : theme == QLatin1String("modern") ? QStringList{theme, QStringLiteral("cafe")} : QStringList{theme})
    for (const bool open : {false, true}) {
      // Made anew in each pass, since the stage below takes the documents by move.
      Json docs = testing::OrderPageStage::defaultDocuments();
      for (const char* key : {"menu", "kiosk_admin"}) {
        // The folder macro must expand to a string literal, because it is joined to the rest of
        // the path at compile time.
        QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(QString::fromLatin1(key)));
        // If a seed file cannot be opened, the default set is left as it was for that key and the
        // picture is still taken.
        if (file.open(QIODevice::ReadOnly)) docs[key] = Json::parse(file.readAll().toStdString());
      }
      testing::OrderPageStage stage(std::move(docs));
      QWidget window;
      selfServiceShotHost(window, 1280, 800);
      // Uses look and not theme, as the modern round also draws the cafe look. The file name below
      // takes look too, so the two don't overwrite each other.
      const ThemeData& data = getThemeData(look);
      applyTheme(&window, data);
      // With the store shell's own sheet: the bar in the theme's bar colour.
      ui::applyStyle(&window, ui::paletteFor(data), themeStyleSheet(data));
      OrderPageEnv env = stage.env();
      env.actions = stage.appBarActions();
      auto* page = new KioskOrderPage(env, "S1");
      window.layout()->addWidget(page);
      window.show();
      const std::string id = stage.newOrder("pickup");
      // These ids belong to the demo store's menu and not to the stage's default one, so they must
      // match the seed file, as must the category selected below.
      stage.addLine(id, testing::OrderPageStage::line("l1", Json{{"item_id", "itm-french-fries"}, {"cat_id", "cat-starters"},
                                                                {"count", 1}, {"name", "French Fries"},
                                                                {"unit_price", "4.50"}}));
      page->state().adoptDraft(id);
      page->state().selectCategory("cat-starters");
      if (open) page->state()._toggleCart();
      shots::wait(400);
      page->render();
      failures += shots::shoot(window, out + QStringLiteral("/kiosk_demo_%1_%2.png").arg(open ? "cart" : "menu", look),
                               look, 600);
    }
    // Tableside over the demo store's menu with starters in the cart, at a tablet's widths
    // either side of the wide body, the cart closed and open: the same columns, the tiles
    // narrower beside the cart (modern theme only).
    for (const int width : {1180, 1024, 900})
      for (const bool open : {false, true}) {
        // Skips all six passes in the dark theme, before any documents are built.
        if (theme != QLatin1String("modern")) continue;
        // Starts from the shot documents and replaces just the menu, so the table map that knows
        // station stA stays in place.
        Json docs = selfServiceShotDocuments();
        QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/menu.json"));
        if (file.open(QIODevice::ReadOnly)) docs["menu"] = Json::parse(file.readAll().toStdString());
        testing::OrderPageStage stage(std::move(docs));
        (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
        QWidget window;
        selfServiceShotHost(window, width, 800);
        const ThemeData& data = getThemeData(theme);
        applyTheme(&window, data);
        ui::applyStyle(&window, ui::paletteFor(data), themeStyleSheet(data));
        OrderPageEnv env = stage.env();
        env.actions = stage.appBarActions();
        auto* page = new TableSideOrderPage(env, "S1");
        window.layout()->addWidget(page);
        window.show();
        const std::string id = stage.newOrder("dinein");
        // Numbers the lines l1 to l3, as the lines of one order need ids of their own.
        int n = 0;
        // Spelling out std::tuple gives the braces one element type, which the loop needs to
        // deduce its range. Two of each dish make 2 x (6.50 + 7.50 + 4.50) = 37.00 before any tax.
        for (const auto& [item, name, price] : {std::tuple{"itm-spring-rolls", "Spring Rolls", "6.50"},
                                                std::tuple{"itm-dumplings", "Dumplings", "7.50"},
                                                std::tuple{"itm-french-fries", "French Fries", "4.50"}})
          stage.addLine(id, testing::OrderPageStage::line("l" + std::to_string(++n),
                                                         Json{{"item_id", item}, {"cat_id", "cat-starters"},
                                                              {"count", 2}, {"name", name}, {"unit_price", price}}));
        page->state().adoptDraft(id);
        page->state().selectCategory("cat-starters");
        if (open) page->state()._toggleCart();
        shots::wait(400);
        page->render();
        // The calls to arg are chained because the width is a number, while the form with several
        // arguments takes strings. Each call fills the lowest marker left, giving for example
        // tableside_demo_cart_1024_modern.png.
        failures += shots::shoot(
            window, out + QStringLiteral("/tableside_demo_%1_%2_%3.png").arg(open ? "cart" : "menu").arg(width).arg(theme),
            theme, 600);
      }
    // The processing overlays of the card payment over each order screen.
    for (const bool kiosk : {true, false}) {
      testing::OrderPageStage stage(selfServiceShotDocuments());
      (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
      QWidget window;
      selfServiceShotHost(window, kiosk ? 1280 : 1180, 800);
      const ThemeData& data = getThemeData(theme);
      applyTheme(&window, data);
      ui::applyStyle(&window, ui::paletteFor(data));
      OrderPageEnv env = stage.env();
      env.actions = stage.appBarActions();
      SelfServiceOrderScreen* page = kiosk ? static_cast<SelfServiceOrderScreen*>(new KioskOrderPage(env, "S1"))
                                           : static_cast<SelfServiceOrderScreen*>(new TableSideOrderPage(env, "S1"));
      window.layout()->addWidget(page);
      window.show();
      selfServiceShotDraft(stage, *page);
      // The cart is opened first, so the overlay is drawn over a screen with its cart showing.
      page->state()._toggleCart();
      shots::wait(300);
      page->render();
      // The two flags are opposites here: true and false over the kiosk's page, false and true
      // over the tableside one.
      auto* overlay = new SelfServiceProcessingOverlay(page, kiosk, l10n::AppLocalizations(), !kiosk);
      failures += shots::shoot(window,
                               out + QStringLiteral("/%1_processing_%2.png").arg(kiosk ? "kiosk" : "tableside", theme),
                               theme, 600);
      // Closed while its page and window still exist; both go at the end of this pass.
      overlay->close();
    }
    // The picture gallery on its second page, its pictures failing to load.
    {
      QWidget window;
      selfServiceShotHost(window, 520, 320);
      // Replaces the zero margins set by the host helper, leaving 480 by 280 of the window for the
      // gallery.
      window.layout()->setContentsMargins(20, 20, 20, 20);
      NetworkImageLoader loader;
      auto* gallery = new SelfServiceImageGallery(
          {"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"}, nullptr, &loader);
      window.layout()->addWidget(gallery);
      window.show();
      // Pages count from 0, so 1 is the second of the three. The move starts once the window is
      // shown, and the picture follows it.
      gallery->animateToPage(1);
      failures += shots::shoot(window, out + QStringLiteral("/self_service_gallery_%1.png").arg(theme), theme, 800);
    }
    // The tip dialogs, kiosk and handheld.
    for (const bool handheld : {false, true}) {
      QWidget window;
      QWidget* host = shots::dialogBackdrop(window, theme);
      // The kiosk's with the order's figures: a 6.50 subtotal, 7.08 with its tax.
      auto* dialog = handheld ? new TipDialog(host, TipDialogCopy::handheld, {}, 42.5)
                              : new TipDialog(host, TipDialogCopy::selfService, {}, 7.08, nullptr,
                                              l10n::AppLocalizations(), TipDialogFigures{6.50, 7.08});
      // The task is kept and not awaited here, because it ends only when the dialog is answered
      // and the picture needs the dialog open. The click on cancel below answers it, so the wait
      // that follows can return. The later dialogs follow the same pattern.
      auto task = TipDialog::run(dialog);
      failures += shots::shoot(window, out + QStringLiteral("/%1_tip_dialog_%2.png")
                                                 .arg(handheld ? "handheld" : "kiosk", theme), theme);
      dialog->cancelButton()->click();
      (void)QCoro::waitFor(std::move(task));
    }
    // The payment success dialogs, kiosk and handheld, in each receipt mode.
    for (const bool handheld : {false, true})
      for (const char* mode : {"choose", "email", "text", "sending", "sent"}) {
        QWidget window;
        QWidget* host = shots::dialogBackdrop(window, theme);
        // The same payment for each mode, so that the pictures differ in the receipt part alone.
        // The tip of 7.65 is 18 percent of 42.50.
        PaymentSuccessInputs in;
        in.paidAmount = 42.5;
        in.tipAmount = 7.65;
        in.cardLast4 = QStringLiteral("4242");
        in.cardLabel = QStringLiteral("VISA");
        in.orderSnapshot = Json{{"uuid", "o1"}};
        in.offerEmail = true;
        in.offerText = true;
        const bool hold = std::string_view(mode) == "sending";
        // Stands in for the real sending. In the sending mode it sleeps two seconds, which keeps
        // the dialog in its waiting state for the picture; otherwise it finishes at once with no
        // value. The captured flag is read before the coroutine first suspends, so it does not
        // depend on the lambda object afterwards.
        ReceiptSender send = [hold](bool, QString, Json) -> QCoro::Task<std::optional<QString>> {
          if (hold) co_await QCoro::sleepFor(std::chrono::seconds(2));
          co_return std::nullopt;
        };
        auto* dialog = new PaymentSuccessDialog(host, handheld ? SuccessDialogCopy::handheld : SuccessDialogCopy::kiosk,
                                                in, l10n::AppLocalizations(), send);
        auto task = PaymentSuccessDialog::run(dialog);
        // The text mode stops with a number typed in. The email, sending and sent modes share the
        // email steps, typing part of an address and then tapping the first chip, while choose
        // leaves the dialog as it opened.
        if (std::string_view(mode) == "text") {
          dialog->chooseText();
          QTest::keyClicks(dialog->contactField(), "5550109999");
        } else if (std::string_view(mode) != "choose") {
          dialog->chooseEmail();
          QTest::keyClicks(dialog->contactField(), "ann@oth");
          dialog->tapChip(0);
        }
        // Declared outside the condition so that the send's task lives until the wait at the end
        // of this pass. A QCoro task starts running when it is created, so the send is under way
        // from here.
        std::optional<QCoro::Task<>> sending;
        if (std::string_view(mode) == "sending" || std::string_view(mode) == "sent") sending.emplace(dialog->_sendReceipt(true));
        shots::wait(100);
        failures += shots::shoot(window, out + QStringLiteral("/%1_success_dialog_%2_%3.png")
                                                   .arg(handheld ? "handheld" : "kiosk", mode, theme), theme);
        // Ends the dialog's run, without which the wait below would not return. In the sending
        // mode this happens while the send is still pending.
        dialog->finish();
        (void)QCoro::waitFor(std::move(task));
        // Waits out a started send before the window leaves scope. In the sending mode that can
        // take what is left of the two seconds.
        if (sending) (void)QCoro::waitFor(std::move(*sending));
      }
    // The signature dialogs with the tip part and a signature drawn.
    for (const bool handheld : {false, true}) {
      QWidget window;
      QWidget* host = shots::dialogBackdrop(window, theme);
      auto* dialog = new SignatureDialog(host, handheld ? SignatureDialogCopy::handheld : SignatureDialogCopy::tableside,
                                         true, {}, 42.5, l10n::AppLocalizations());
      auto task = SignatureDialog::run(dialog);
      // Gives the dialog time to be laid out, since the pad's height is read next and the stroke
      // is placed by it.
      shots::wait(200);
      QWidget* pad = dialog->pad();
      const int h = pad->height();
      // The stroke starts two thirds down the pad, and the moves below draw a sine wave 18 pixels
      // high on either side of that line. For a pad 150 high the line is at y = 100, and the first
      // move, at x = 30, goes to 100 - 15 = 85.
      QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(30, h * 2 / 3));
      for (int x = 30; x < 260; x += 6)
        QTest::mouseMove(pad, QPoint(x, h * 2 / 3 - static_cast<int>(18 * std::sin(x / 14.0))));
      QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(260, h / 2));
      failures += shots::shoot(window, out + QStringLiteral("/%1_signature_dialog_%2.png")
                                                 .arg(handheld ? "handheld" : "tableside", theme), theme);
      // Confirms rather than cancels, with the stroke already drawn; this is what ends the run
      // awaited next.
      dialog->confirmButton()->click();
      (void)QCoro::waitFor(std::move(task));
    }
  }
  return failures;
}
