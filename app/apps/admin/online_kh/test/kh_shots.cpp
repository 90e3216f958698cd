// Writes the KitchenHub page's screenshots: the settings pane with its store card, and
// the menu pane with the printer column and the item grid, in the modern and dark
// themes. kh_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/online_kh/kh_admin_page.h"
#include "app/services/delivery/kh_service.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// A local KitchenHub store and its menu.
class KhShotsApi final : public KhAdminApi {
 public:
  // Completes without suspending and ignores the store id, so the page gets its store record with
  // no network behind it.
  QCoro::Task<Json> getStore(QString) override { co_return Json{{"result", {{"name", "Hawthorne Noodle Kitchen"}}}}; }
  QCoro::Task<Json> getMenu(QString) override {
    // Items are grouped by section name. The ids tie this menu to the settings written in khShots:
    // kh-1, kh-2 and kh-3 are assigned to printers there, while kh-4, kh-5 and kh-6 are assigned
    // to none, so the menu holds both cases.
    co_return Json::parse(R"json({"result": {
      "Noodles": [
        {"id": "kh-1", "name": "Beef Pho", "price": "14.50", "provider_id": "doordash", "description": "Rare steak, brisket", "active": true},
        {"id": "kh-2", "name": "Chicken Pho", "price": "13.50", "provider_id": "ubereats", "active": true},
        {"id": "kh-3", "name": "Spicy Miso Ramen", "price": "15.00", "provider_id": "grubhub", "description": "Chashu, soft egg", "active": true},
        {"id": "kh-4", "name": "Vegetable Udon", "price": "12.75", "provider_id": "doordash", "active": true}],
      "Drinks": [
        {"id": "kh-5", "name": "Thai Iced Tea", "price": "5.00", "provider_id": "ubereats", "active": true},
        {"id": "kh-6", "name": "Jasmine Tea", "price": "3.00", "provider_id": "doordash", "active": true}]}})json");
  }
  // Accepts a mapping and drops it, so nothing is written anywhere.
  QCoro::Task<> upsertStoreMap(QString, std::optional<QString>, QString) override { co_return; }
};

// Runs a nested event loop for the given time. A plain sleep would block the timers, queued calls
// and paints that the page needs before it is grabbed.
void khShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Returns how many images could not be saved, from 0 to 4: two panes in each of two themes.
int khShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    // Each theme gets its own fixture, and the three documents are filled before the page is built
    // over them.
    AdminPageFixture f(theme);
    f.setData(f.context->documents().users(),
              Json{{"Counter 1", {{"kind", "STATION"}}}, {"Counter 2", {{"kind", "STATION"}}}});
    f.setData(f.context->documents().printers(),
              Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Kitchen"}}, Json{{"name", "Noodle Bar"}},
                                                          Json{{"name", "Drinks"}}})}}}});
    // The names here must match the two documents above: "Counter 1" is one of the stations, and
    // the keys under "kitchen" are printer names with the item ids assigned to them. "Drinks" is a
    // printer without an entry.
    f.setData(f.context->documents().thirdparty(),
              Json{{"settings",
                    {{"api_key", "khs_7f3a9c21"}, {"station", "Counter 1"}, {"prep_time", "20"},
                     {"name", "Hawthorne Noodle Kitchen"}, {"email", "orders@hawthorne.example"},
                     {"phone", "(503) 555-0188"}, {"street", "812 SE Hawthorne Blvd"}, {"city", "Portland"},
                     {"state", "OR"}, {"zip", "97214"},
                     {"kitchen", {{"Kitchen", {"kh-1", "kh-3"}}, {"Noodle Bar", {"kh-2"}}}}}}});
    KhShotsApi api;
    KhPageDeps deps;
    deps.panes.shell = f.shell.get();
    deps.panes.document = &f.context->documents().thirdparty();
    deps.panes.users = &f.context->documents().users();
    deps.panes.printers = &f.context->documents().printers();
    deps.panes.api = &api;
    deps.panes.sync = f.sync.get();
    deps.panes.storeId = QStringLiteral("s1");
    auto* page = new KhAdminPage(std::move(deps));
    f.host(page, QSize(1280, 800));
    khShotsWait(300);
    // save() returns false on failure, so the negated result adds one for each missing image. The
    // whole shell is grabbed, not just the page, into names such as kh_settings_modern.png.
    failed += !f.shell->grab().save(QDir(out).filePath("kh_settings_" + theme + ".png"));
    // The second row of the tile list is the menu pane, which needs its own wait before the grab.
    page->tiles()->setCurrentRow(1);
    khShotsWait(300);
    failed += !f.shell->grab().save(QDir(out).filePath("kh_menu_" + theme + ".png"));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Creates missing parent folders too, because saving an image does not create its folder.
  QDir().mkpath(out);
  return kestrio::khShots(out) == 0 ? 0 : 1;
}
