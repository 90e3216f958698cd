// Writes the screenshots of the coupon page (a selected coupon with its history), the
// coupon editor with an item chosen, and the gift card page with a selected card and
// the adjust dialog, in the modern and dark themes, over a loopback backend with
// made-up rows. coupon_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/coupon/coupon_admin_page.h"
#include "app/apps/admin/giftcard/gift_card_admin_page.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/shell/store_shell.h"

namespace kestrio {
namespace {

using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// Runs the real pages and services against a local fake server and saves what they paint, five
// pictures for each of the two themes. main makes the output folder and calls couponShots, which
// builds a page, lets the event loop spin in couponShotsWait while the answers arrive and the
// widgets paint, then selects a row and grabs the shell. The waits are fixed times, so they have
// to come before the loaded rows are read. Each picture that is not written adds one to the count
// that becomes the exit status.
void couponShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The four arrays are read with one index and need eight entries each. Row 1 is the free item
// coupon shown in the editor, and row 0 is the coupon the redemption rows belong to.
QByteArray couponShotsCoupons() {
  Json rows = Json::array();
  const char* codes[] = {"SAVE10", "LATTEFREE", "SPRING15", "VIP5", "PUNCH10", "POINTS200", "WELCOME", "LUNCH3"};
  const char* names[] = {"Save $10 on your order", "Free latte", "Spring 15% off", "VIP $5 off", "10th visit reward",
                         "200 points reward", "Welcome gift", "Lunch $3 off"};
  const char* types[] = {"dollar", "free", "percent", "dollar", "checkin", "points", "percent", "dollar"};
  const double values[] = {10, 4.25, 15, 5, 10, 200, 12.5, 3};
  for (int i = 0; i < 8; ++i) {
    // The fields vary with the index to show each state: rows 0, 3 and 6 have no limit, row 6 is
    // inactive, and odd rows expire. The month is a single digit, 9 - i, running from September
    // down to February, so this form has no room for ten rows.
    Json row{{"id", "c" + std::to_string(i)},  {"code", codes[i]},   {"name", names[i]}, {"type", types[i]},
             {"scope", i == 1 ? "item" : "order"}, {"value", values[i]}, {"redeemed_count", (i * 7) % 23},
             {"max_redemptions", i % 3 ? Json(100) : Json(nullptr)}, {"org_wide", i % 2 == 0},
             {"active", i != 6}, {"created_at", "2026-0" + std::to_string(9 - i) + "-01T10:00:00+00:00"},
             {"expires_at", i % 2 ? Json("2026-12-31T08:00:00+00:00") : Json(nullptr)},
             {"description", i == 0 ? "Orders over $50" : ""}};
    // Gives the editor a chosen item to show; the other rows have no data.
    if (i == 1) row["data"] = Json{{"item_id", "i1"}, {"item_name", "Latte"}, {"item_price", 4.25}};
    rows.push_back(row);
  }
  return QByteArray::fromStdString(rows.dump());
}

// Looks at the path alone, not at the method or the query, so filters sent by a service have no
// effect on the rows it gets.
FakeResponse couponShotsAnswer(const RecordedRequest& r) {
  if (r.path() == "/rest/v1/coupon_tb") return FakeResponse{200, couponShotsCoupons()};
  // The same history of c0 whichever coupon is asked for, with one voided entry and one without a
  // phone.
  if (r.path() == "/rest/v1/coupon_redemption_tb")
    return FakeResponse{200, R"([{"coupon_id":"c0","created_at":"2026-09-12T18:20:00+00:00","discount_amount":10,"phone":"555-0142","voided":false},
        {"coupon_id":"c0","created_at":"2026-09-10T12:05:00+00:00","discount_amount":10,"phone":"555-0177","voided":true},
        {"coupon_id":"c0","created_at":"2026-09-02T09:45:00+00:00","discount_amount":10,"voided":false}])"};
  if (r.path() == "/rest/v1/giftcard_tb") {
    Json rows = Json::array();
    // Balances are spread by the index: card 2 has 5 * (14 % 13) = 5 and card 3 has 5 * (21 % 13)
    // + 0.5 = 40.5. Card 2 is also the one with a customer name.
    for (int i = 0; i < 14; ++i)
      rows.push_back(Json{{"id", "g" + std::to_string(i)}, {"store_id", "s1"},
                          {"card_number", "60110000" + std::to_string(11112222 + i * 1111)},
                          {"balance", 5.0 * ((i * 7) % 13) + (i % 2 ? 0.5 : 0)}, {"phone", i % 3 ? "555-01" + std::to_string(30 + i) : ""},
                          {"code", "4" + std::to_string(100 + i)}, {"customer_name", i == 2 ? "Carla Diaz" : ""},
                          {"org_wide", i % 4 == 0},
                          {"expires_at", i % 2 ? Json("2027-06-30T07:00:00+00:00") : Json(nullptr)},
                          {"created_at", "2026-09-01T10:00:00+00:00"}});
    return FakeResponse{200, QByteArray::fromStdString(rows.dump())};
  }
  // Newest first, with balances that add up: 50 activated, less 20 is 30, less 5 is 25.
  if (r.path() == "/rest/v1/giftcard_tx_tb")
    return FakeResponse{200, R"([{"tx_type":"ADJUST","amount":-5,"balance_after":25,"created_at":"2026-09-14T16:00:00+00:00"},
        {"tx_type":"REDEEM","amount":-20,"balance_after":30,"created_at":"2026-09-03T19:30:00+00:00"},
        {"tx_type":"ACTIVATE","amount":50,"balance_after":50,"created_at":"2026-08-28T11:00:00+00:00"}])"};
  // Any other request succeeds with an empty list.
  return FakeResponse{200, "[]"};
}

// The frame dimmed, with the dialog over its middle (a modal dialog is its own window).
bool couponShotsSaveDialog(QWidget* frame, QWidget* dialog, const QString& path) {
  // Gives the dialog just shown time to be laid out and painted before it is grabbed.
  couponShotsWait(300);
  QPixmap shot = frame->grab();
  QPainter painter(&shot);
  painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
  const QPixmap over = dialog->grab();
  // Half the difference in size on each side puts the dialog in the middle of the frame.
  painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
  // The painter has to let go of the pixmap before it is saved.
  painter.end();
  return shot.save(path);
}

int couponShots(const QString& out) {
  int failed = 0;
  // Server and client are declared outside the theme loop, as the services of each round use them.
  supabase::testing::FakeHttpServer server(couponShotsAnswer);
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      // A new fixture for each block, so no selection or dialog is carried into the next picture.
      AdminPageFixture f(theme);
      CouponService coupons(QStringLiteral("org-1"), QStringLiteral("s1"), client);
      CouponAdminPageDeps deps;
      deps.shell = f.shell.get();
      deps.coupons = &coupons;
      deps.storeId = QStringLiteral("s1");
      auto* page = new CouponAdminPage(std::move(deps));
      // The page's own way of opening an editor does nothing here; the editor is made and shown
      // below.
      page->openEditor = [](coupon::CouponEditorDialog*) {};
      f.host(page, QSize(1440, 860));
      couponShotsWait(500);
      // Needs the rows loaded during the wait above; front() on an empty list is not allowed.
      page->_selectCoupon(coupons.coupons().front());
      couponShotsWait(500);
      failed += !f.shell->grab().save(QDir(out).filePath("coupon_page_" + theme + ".png"));
      auto* editor = page->makeEditor(coupons.coupons().at(1));
      // show() returns at once, where a modal exec() would hold the run until someone closed the
      // dialog.
      editor->show();
      couponShotsWait(300);
      failed += !couponShotsSaveDialog(f.shell.get(), editor, QDir(out).filePath("coupon_editor_" + theme + ".png"));
      editor->close();
    }
    {
      AdminPageFixture f(theme);
      GiftCardService cards(QStringLiteral("org-1"), QStringLiteral("s1"), client);
      GiftCardAdminPageDeps deps;
      deps.shell = f.shell.get();
      deps.cards = &cards;
      QDialog* opened = nullptr;
      // Catches the dialog instead of running it, so the page's handler returns and the picture
      // can be taken.
      deps.openDialog = [&opened](QDialog* dialog) { opened = dialog; };
      auto* page = new GiftCardAdminPage(std::move(deps));
      f.host(page, QSize(1440, 860));
      couponShotsWait(500);
      page->_select(cards.cards().at(2));
      couponShotsWait(500);
      failed += !f.shell->grab().save(QDir(out).filePath("giftcard_page_" + theme + ".png"));
      page->_onAdd();
      if (opened) {
        opened->show();
        failed += !couponShotsSaveDialog(f.shell.get(), opened, QDir(out).filePath("giftcard_add_" + theme + ".png"));
        opened->close();
        // Cleared so that the check after the next call cannot find this dialog again.
        opened = nullptr;
      } else {
        // No dialog means no picture, which counts as a failure too.
        ++failed;
      }
      page->_onAdjustBalance();
      if (opened) {
        opened->show();
        auto* adjust = qobject_cast<giftcard::GiftCardAdjustDialog*>(opened);
        // Only the adjust dialog has these fields; they are filled in so the picture shows an
        // amount of 5.00 being removed.
        if (adjust) {
          adjust->setRemove(true);
          adjust->amountField()->setText(QStringLiteral("5.00"));
        }
        failed += !couponShotsSaveDialog(f.shell.get(), opened, QDir(out).filePath("giftcard_adjust_" + theme + ".png"));
        opened->close();
      } else {
        ++failed;
      }
    }
  }
  // Between 0 and 10, as each theme attempts five pictures.
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to exist before any widget or pixmap is made.
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  // Creates missing parent folders as well. The result is not checked here, since a missing folder
  // makes the saves fail and be counted.
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  // The exit status is the number of pictures not written, so 0 means all ten are there.
  return kestrio::couponShots(QString::fromLocal8Bit(argv[1]));
}
