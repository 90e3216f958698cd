// Writes the Zelmora page's screenshots: the settings pane with the restaurant card in
// demo mode, and the menu pane with printer chips, in the modern and dark themes.
// zelmora_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/zelmora/zelmora_admin_page.h"
#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

const QString kZelmoraShotsDemoKey = QStringLiteral("K7Q2M9X-4RT8ZPL-W3N6BVC-H5J1DFS");

// A local demonstration restaurant and its menu.
class ZelmoraShotsApi final : public ZelmoraAdminApi {
 public:
  QCoro::Task<Json> getRestaurant(QString) override {
    co_return Json{{"settings",
                    {{"generalSettings",
                      {{"basic", {{"restaurant_name", "Demo Noodle House"}, {"email_id", "demo@noodlehouse.example"},
                                  {"phone_number", "(503) 555-0142"}}},
                       {"location", {{"street", "812 SE Hawthorne Blvd"}, {"city", "Portland"}, {"state", "OR"},
                                     {"postal_code", "97214"}}}}},
                     {"paymentSettings", {{"payment_types", {{"pay_by_cash", true}, {"pay_by_card", true}}}}}}}};
  }
  QCoro::Task<Json> getMenu(QString) override {
    co_return Json::parse(R"json([
      {"name": "Noodle Soups", "menu_items": [
        {"id": "z-101", "name": "Beef Pho", "price": "14.50"},
        {"id": "z-102", "name": "Chicken Pho", "price": "13.50"},
        {"id": "z-103", "name": "Spicy Miso Ramen", "price": "15.00"},
        {"id": "z-104", "name": "Vegetable Udon", "price": "12.75"}]},
      {"name": "Small Plates", "menu_items": [
        {"id": "z-201", "name": "Pork Gyoza (6)", "price": "8.00"},
        {"id": "z-202", "name": "Fresh Spring Rolls", "price": "7.50"}]},
      {"name": "Drinks", "menu_items": [
        {"id": "z-301", "name": "Thai Iced Tea", "price": "5.00"},
        {"id": "z-302", "name": "Jasmine Tea", "price": "3.00"}]}])json");
  }
  QCoro::Task<> upsertStoreMap(QString, std::optional<QString>, QString) override { co_return; }
  QString demoKey() const override { return kZelmoraShotsDemoKey; }
};

void zelmoraShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int zelmoraShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    AdminPageFixture f(theme);
    f.setData(f.context->documents().users(),
              Json{{"Counter 1", {{"kind", "STATION"}}}, {"Counter 2", {{"kind", "STATION"}}}});
    f.setData(f.context->documents().printers(),
              Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Kitchen"}}, Json{{"name", "Noodle Bar"}},
                                                          Json{{"name", "Drinks"}}})}}}});
    f.setData(f.context->documents().zelmora(),
              Json{{"settings",
                    {{"api_key", kZelmoraShotsDemoKey.toStdString()}, {"restaurant_id", "zl-20931"},
                     {"station", "Counter 1"}, {"auto_fetch", 5}, {"local_id", false}}},
                   {"menu_printer_routing",
                    {{"z-101", {"Kitchen", "Noodle Bar"}}, {"z-102", {"Noodle Bar"}}, {"z-103", {"Kitchen"}}}}});
    ZelmoraShotsApi api;
    ZelmoraPageDeps deps;
    deps.panes.shell = f.shell.get();
    deps.panes.document = &f.context->documents().zelmora();
    deps.panes.users = &f.context->documents().users();
    deps.panes.printers = &f.context->documents().printers();
    deps.panes.api = &api;
    deps.panes.sync = f.sync.get();
    deps.panes.storeId = QStringLiteral("s1");
    auto* page = new ZelmoraAdminPage(std::move(deps));
    f.host(page, QSize(1280, 800));
    zelmoraShotsWait(300);
    failed += !f.shell->grab().save(QDir(out).filePath("zelmora_settings_" + theme + ".png"));
    page->tiles()->setCurrentRow(1);
    zelmoraShotsWait(300);
    failed += !f.shell->grab().save(QDir(out).filePath("zelmora_menu_" + theme + ".png"));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  return kestrio::zelmoraShots(out) == 0 ? 0 : 1;
}
