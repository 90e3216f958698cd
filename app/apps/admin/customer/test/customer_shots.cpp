// Writes the screenshots of the customer page (a selected customer and the loyalty
// settings sheet open) and of the messaging page's Settings and Templates tabs, in the
// modern and dark themes, over a loopback backend with made-up rows.
// customer_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/customer/customer_admin_page.h"
#include "app/apps/admin/customer/customer_list_model.h"
#include "app/apps/admin/customer/customer_list_pane.h"
#include "app/apps/admin/customer/customer_settings_sheet.h"
#include "app/apps/admin/messaging/messaging_admin_page.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// Keeps the event loop running while it waits, so loopback replies, timers and queued slots are
// still handled; a plain sleep would block them and the shot would show a page that has not
// loaded.
void customerShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Answers 24 customers as a JSON array. The twelve names come round twice, so row 12 is Ann Lee
// again, while the phone, built from the row index, stays different in each row.
QByteArray customerShotsRows() {
  const char* names[] = {"Ann Lee", "Bo Chen", "Carla Diaz", "Dev Patel", "Eun-ji Kim", "Farid Haddad", "Grace Ng",
                         "Hugo Martin", "Iris Tanaka", "Jon Berg", "Kofi Mensah", "Lena Vogel"};
  Json rows = Json::array();
  for (int i = 0; i < 24; ++i) {
    rows.push_back(Json{{"phone", "555-01" + std::to_string(10 + i)},
                        {"name", names[i % 12]},
                        {"email", i % 3 ? "guest" + std::to_string(i) + "@example.com" : ""},
                        {"point", (i * 37) % 400},
                        {"ticket", i % 9},
                        {"checkin", (i * 5) % 17},
                        {"spending", 12.5 * (i % 11)},
                        {"street", std::to_string(100 + i) + " Main St"},
                        {"city", i % 2 ? "Portland" : "Salem"},
                        {"state", "OR"},
                        {"zip", "972" + std::to_string(10 + i)},
                        {"pvt_msg", i == 0 ? "Window seat, no nuts" : ""},
                        {"last_visit", i < 20 ? Json("2024-05-" + std::to_string(28 - i) + "T18:30:00+00:00") : Json()},
                        {"source", i % 4 ? "manual" : "vip"}});
  }
  return QByteArray::fromStdString(rows.dump());
}

// Chooses the answer by path alone. The method, filters and body are not looked at, so a customer
// query with a filter still gets all 24 rows.
FakeResponse customerShotsAnswer(const RecordedRequest& r) {
  if (r.path() == "/rest/v1/customer_tb") return FakeResponse{200, customerShotsRows()};
  // Coupon c1 is the one the loyalty settings below name as the redemption coupon; keep its id,
  // code and name alike in both places.
  if (r.path() == "/rest/v1/coupon_tb")
    return FakeResponse{200, R"([{"id":"c1","code":"VIPDRINK","name":"Free drink"},{"id":"c2","code":"TEN","name":"10% off"}])"};
  if (r.path() == "/rest/v1/rpc/get_service_pricing")
    return FakeResponse{200, R"([{"id":"email_transactional","category":"EMAIL","label":"Transactional Email",
        "description":"Receipts and notices to managers","points_cost":1},
        {"id":"email_campaign","category":"EMAIL","label":"Campaign Email","description":"Newsletters to customers",
        "points_cost":3}])"};
  // A path not listed above gets an empty list with status 200, so the pages see an empty table
  // and not an error.
  return FakeResponse{200, "[]"};
}

// Lets pending layout and painting finish before the grab. False means the image could not be
// written; the caller counts it.
bool customerShotsSave(QWidget* frame, const QString& path) {
  customerShotsWait(300);
  return frame->grab().save(path);
}

// The frame as it was before the sheet opened (a modal sheet greys what lies under
// it), dimmed, with the sheet over it where it stands.
bool customerShotsSaveSheet(const QPixmap& under, QWidget* frame, QWidget* sheet, const QString& path) {
  // Gives the sheet time to lay itself out, as its own grab is taken below.
  customerShotsWait(300);
  // Pixmaps share their data until one is painted on, so the dimming below leaves the caller's
  // picture as it was.
  QPixmap shot = under;
  QPainter painter(&shot);
  painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
  // The sheet's geometry is in screen coordinates as it is a window of its own, while the painter
  // works from the frame's corner. With the frame at (100, 50) and the sheet at (400, 200), it is
  // drawn at (300, 150).
  painter.drawPixmap(sheet->geometry().topLeft() - frame->mapToGlobal(QPoint(0, 0)), sheet->grab());
  painter.end();
  return shot.save(path);
}

// Takes four shots for each of the two themes and goes on after a failed one. The result is the
// number that could not be saved, 0 to 8.
int customerShots(const QString& out) {
  int failed = 0;
  // Comes before the client, which needs the server's address, and so is also destroyed after it.
  // Both themes and both pages share the pair.
  supabase::testing::FakeHttpServer server(customerShotsAnswer);
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      AdminPageFixture f(theme);
      // The settings are put in the document before the page is built, so the page and its sheet
      // open on them.
      f.setData(f.context->documents().customer(), Json{{"point2dollar", "10"}, {"click2point", "5"},
                                                        {"redemption_coupon", {{"id", "c1"}, {"code", "VIPDRINK"}, {"name", "Free drink"}}}});
      CustomerService customers(QStringLiteral("s1"), *f.context, client);
      CouponService coupons(QStringLiteral("org-1"), QStringLiteral("s1"), client);
      CustomerAdminPageDeps deps;
      deps.shell = f.shell.get();
      deps.customers = &customers;
      deps.coupons = &coupons;
      deps.settings = &f.context->documents().customer();
      deps.sync = f.sync.get();
      auto* page = new CustomerAdminPage(std::move(deps));
      f.host(page, QSize(1440, 860));
      customerShotsWait(400);
      // Raises the view's own click signal for the third row, as no mouse is there to do it; this
      // is what selects the customer shown in the shot.
      emit page->listPane()->table()->clicked(page->listPane()->model()->index(2, 0));
      failed += !customerShotsSave(f.shell.get(), QDir(out).filePath("customer_page_" + theme + ".png"));
      // Must be grabbed before the sheet opens, since a modal sheet changes how the frame under it
      // is drawn.
      const QPixmap under = f.shell->grab();
      customer::CustomerSettingsSheet* sheet = page->openSettingsSheet();
      failed += !customerShotsSaveSheet(under, f.shell.get(), sheet,
                                        QDir(out).filePath("customer_settings_sheet_" + theme + ".png"));
      // Closes the sheet while the page and its services still exist; they go at the end of this
      // block.
      sheet->reject();
    }
    {
      // A new fixture, so nothing set for the customer page reaches the messaging page.
      AdminPageFixture f(theme);
      MessagingSettingsSession& doc = f.context->documents().messaging();
      f.setData(doc, Json{{"operations", {{"void", {{"enabled", true}, {"email", "manager@example.com"},
                                                    {"sms_enabled", false}, {"phone", ""}}}}}});
      MessagingAdminPageDeps deps;
      deps.shell = f.shell.get();
      deps.document = &doc;
      deps.client = &client;
      deps.storeId = QStringLiteral("s1");
      deps.sync = f.sync.get();
      auto* page = new MessagingAdminPage(std::move(deps));
      f.host(page, QSize(1100, 760));
      customerShotsWait(400);
      failed += !customerShotsSave(f.shell.get(), QDir(out).filePath("messaging_settings_" + theme + ".png"));
      page->_loadDefaultTemplates();
      customerShotsWait(4500);  // past the snack
      page->tabs()->setCurrentIndex(1);
      failed += !customerShotsSave(f.shell.get(), QDir(out).filePath("messaging_templates_" + theme + ".png"));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must run before QApplication is built, which picks its platform plugin then. A value already
  // set in the environment is kept, so the run can still be shown on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  // Creates missing parent folders too. Its result is not checked here: if the folder can't be
  // made, the saves fail and are counted in the exit status.
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  return kestrio::customerShots(QString::fromLocal8Bit(argv[1]));
}
