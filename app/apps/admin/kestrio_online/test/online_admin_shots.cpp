// Writes the online channels' screenshots: the Online Order tab with the channel card and
// the auto station, the Scan & Order tab with its table QR codes, the publish dialog with
// fees and the gateway card, and the kiosk, table-side and handheld pay pages, in the
// modern and dark themes. online_admin_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/handheld_pay/handheld_pay_admin_page.h"
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"
#include "app/apps/admin/kestrio_online/publish_dialog.h"
#include "app/apps/admin/kiosk/kiosk_admin_page.h"
#include "app/apps/admin/tableside/table_side_admin_page.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Runs a local event loop for the given time, so layouts, repaints and timers that are due get
// handled before a grab. The caller blocks until it ends.
void onlineShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Fills the documents the pages read. It must run before a page is built: the kiosk page, for one,
// loads its values in its constructor.
void onlineShotsDocuments(AdminPageFixture& f) {
  SettingsDocuments& docs = f.context->documents();
  f.setData(docs.users(), Json{{"Counter 1", {{"kind", "STATION"}}}, {"Counter 2", {{"kind", "STATION"}}},
                               {"Bar", {{"kind", "STATION"}}}});
  // Tables with and without a name are mixed, so the pictures cover both ways a table can be
  // labelled.
  f.setData(docs.house(), Json{{"T1", {{"kind", "TABLE"}, {"name", "Window"}}}, {"T2", {{"kind", "TABLE"}}},
                               {"T3", {{"kind", "TABLE"}}}, {"T4", {{"kind", "TABLE"}, {"name", "Patio"}}},
                               {"T5", {{"kind", "TABLE"}}}});
  f.setData(docs.scanAndOrderAdmin(), Json{{"auto_station", "Counter 1"}, {"prep_time", 25}, {"auto_receipt", true},
                                           {"scan_order_hold_time", 5}, {"scan_order_alert", true},
                                           {"codepay_demo_mode", true}});
  f.setData(docs.store(), Json{{"name", "Hawthorne Noodle Kitchen"}, {"phone", "(503) 555-0188"},
                               {"addr1", "812 SE Hawthorne Blvd"}, {"city", "Portland"}, {"state", "OR"},
                               {"zip", "97214"}, {"lat", "45.5122"}, {"long", "-122.6587"},
                               {"hours", {{"monday", {{"enabled", true}, {"slots", {{{"open", "11:00"}, {"close", "21:00"}}}}}},
                                          {"tuesday", {{"enabled", false}}}}}});
  f.setData(docs.fees(), Json{{"delivery_fee", {3, 5}}, {"by_distance", {2}}, {"store_radius", "6"}});
  f.setData(docs.kioskAdmin(), Json{{"auto_exit_minutes", 3}, {"num_of_column", 3}, {"email_receipt", true}});
  // table_map leads from a station to a table id, so its names must match the users and house
  // documents filled above.
  f.setData(docs.tableSideAdmin(), Json{{"table_map", {{"Counter 2", "T4"}, {"Bar", "T1"}}}, {"credit_pay", true}});
}

// Returns how many pictures could not be saved; a failure does not stop the rest.
int onlineShots(const QString& out) {
  int failed = 0;
  // A null `what` grabs the whole shell window, otherwise just the given dialog. The wait comes
  // first so the picture shows the settled state, and each failed save adds one to the count.
  const auto save = [&](AdminPageFixture& f, QWidget* what, const QString& name) {
    onlineShotsWait(250);
    failed += !(what ? what : static_cast<QWidget*>(f.shell.get()))->grab().save(QDir(out).filePath(name));
  };
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    // Each theme gets its own fixture and freshly filled documents, so nothing carries over from
    // the previous round.
    AdminPageFixture f(theme);
    onlineShotsDocuments(f);
    OnlineOrderAdminPageDeps deps;
    deps.page = f.deps(f.context->documents().scanAndOrderAdmin());
    deps.house = &f.context->documents().house();
    deps.users = &f.context->documents().users();
    deps.storeId = QStringLiteral("s1");
    deps.webBase = QStringLiteral("https://order.kestrio.example");
    auto* page = new OnlineOrderAdminPage(std::move(deps));
    f.host(page, QSize(1180, 820));
    save(f, nullptr, "online_order_tab_" + theme + ".png");
    // Index 1 is the Scan & Order tab; the picture before this was taken on the tab shown at
    // start.
    page->tabs()->setCurrentIndex(1);
    save(f, nullptr, "online_scan_order_tab_" + theme + ".png");
    QDialog* qr = page->_showQrCodeDialog("T4");
    save(f, qr, "online_table_qr_dialog_" + theme + ".png");
    qr->close();

    PublishDialogDeps publish;
    publish.context = f.context.get();
    publish.siteUrl = QStringLiteral("https://order.kestrio.example");
    auto* dialog = new PublishDialog(std::move(publish), page);
    // The fees are written straight into the dialog's values, so rebuild() has to follow for the
    // widgets to show them. One active dollar fee and one inactive percent fee show both types and
    // both states.
    dialog->editValues().fees = Json::array({Json{{"name", "Online Fee"}, {"value", "1.50"}, {"type", "$"}, {"active", true}},
                                              Json{{"name", "Service"}, {"value", "3"}, {"type", "%"}, {"active", false}}});
    dialog->rebuild();
    dialog->show();
    save(f, dialog, "online_publish_dialog_" + theme + ".png");
    // The fees picture is taken scrolled to the bottom. Without a scroll area the step is skipped
    // and the picture is taken as is.
    if (auto* scroll = dialog->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(f, dialog, "online_publish_dialog_fees_" + theme + ".png");
    dialog->close();
    // The dialog goes before the page it was created on, and the page before the next one is
    // hosted in the same shell. All of them are gone before the fixture leaves scope.
    delete dialog;
    delete page;

    auto* kiosk = new KioskAdminPage(f.deps(f.context->documents().kioskAdmin()));
    f.host(kiosk, QSize(1000, 860));
    save(f, nullptr, "kiosk_admin_" + theme + ".png");
    delete kiosk;

    TableSideAdminPageDeps side;
    // The side page needs the stations and tables besides its own document, since its table map
    // joins the two.
    side.page = f.deps(f.context->documents().tableSideAdmin());
    side.users = &f.context->documents().users();
    side.house = &f.context->documents().house();
    auto* tableSide = new TableSideAdminPage(std::move(side));
    f.host(tableSide, QSize(1000, 860));
    save(f, nullptr, "table_side_admin_" + theme + ".png");
    delete tableSide;

    auto* handheld = new HandheldPayAdminPage(f.deps(f.context->documents().handheldPayAdmin()));
    f.host(handheld, QSize(1000, 760));
    save(f, nullptr, "handheld_pay_admin_" + theme + ".png");
    delete handheld;
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is created, and the fixture creates widgets.
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Saving a picture does not create folders, so a missing output folder would make every save
  // fail.
  QDir().mkpath(out);
  // A count of failures becomes a plain exit status of 1, so a script can tell that a picture is
  // missing.
  return kestrio::onlineShots(out) == 0 ? 0 : 1;
}
