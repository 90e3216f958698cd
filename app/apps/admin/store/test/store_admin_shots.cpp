// Writes the screenshots of the store information, store hours and payment pages in
// the modern and dark themes over the demo store's documents.
// store_admin_shots <output folder>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/payment/payment_edit_sub.h"
#include "app/apps/admin/store/store_settings_page.h"
#include "app/apps/admin/store/test/proxy_places.h"
#include "app/apps/admin/store_hours/store_hours_page.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

// Runs a nested event loop for the given time, so timers, queued calls and repaints go on while
// the caller waits; a plain sleep would hold them all up.
void storeAdminShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Answers the "data" part of a seed file. A file that cannot be opened gives an empty object, so
// the screenshot is still taken, just without demo values.
Json storeAdminShotsSeed(const char* name) {
  QFile file(QDir(QStringLiteral(KESTRIO_DEMO_SEED_DIR)).filePath(QString::fromLatin1(name) + ".json"));
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString())["data"];
}

// The wait lets queued rebuilds and layout finish before the window is grabbed. False means the
// image could not be written.
bool storeAdminShotsSave(AdminPageFixture& f, const QString& path) {
  storeAdminShotsWait(300);
  return f.shell->grab().save(path);
}

// Each picture gets a fixture in a scope of its own, so no document, theme or window carries over
// to the next. Two themes with four pictures each make eight images; the result is the number that
// failed to save.
int storeAdminShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      AdminPageFixture f(theme);
      testing::ProxyPlaces places;
      StoreSettingsSession& doc = f.context->documents().store();
      Json data = storeAdminShotsSeed("store");
      // Emptied so that the keys typed below are the whole query; otherwise they would mix with
      // the seed's street.
      data["addr1"] = "";
      f.setData(doc, data);
      admin::StoreSettingsDeps deps;
      deps.page = f.deps(doc);
      deps.places = &places;
      auto* page = new admin::StoreSettingsPage(std::move(deps));
      f.host(page, QSize(1024, 1180));
      QApplication::setActiveWindow(f.shell.get());
      QTest::qWaitForWindowActive(f.shell.get());
      page->field("addr1")->setFocus();
      // Three characters are just enough to start a search.
      QTest::keyClicks(page->field("addr1"), QStringLiteral("Oak"));
      // No timer factory was given, so the search pause runs in real time; 700 ms covers its 500
      // ms and leaves time for the list to appear.
      storeAdminShotsWait(700);
      failed += !storeAdminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_store_info_%1.png").arg(theme)));
    }
    {
      AdminPageFixture f(theme);
      StoreSettingsSession& doc = f.context->documents().store();
      f.setData(doc, storeAdminShotsSeed("store"));
      auto* page = new StoreHoursPage(f.deps(doc));
      f.host(page, QSize(1024, 900));
      page->_toggleDay("sunday", false);
      // Adds 09:00 to 17:00 after the seed's periods. With one period in the seed, Monday ends up
      // with a lunch closing at 14:00 and an evening from 17:30 to 22:00. An index that does not
      // exist would be ignored.
      page->_addSlot("monday");
      page->_updateSlot("monday", 0, "close", "14:00");
      page->_updateSlot("monday", 1, "open", "17:30");
      page->_updateSlot("monday", 1, "close", "22:00");
      failed += !storeAdminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_store_hours_%1.png").arg(theme)));
    }
    for (int tab : {0, 1}) {
      AdminPageFixture f(theme);
      SettingsDocuments& docs = f.context->documents();
      f.setData(docs.users(), storeAdminShotsSeed("users"));
      Json payment = storeAdminShotsSeed("payment");
      // The outer pairs build an object, while the two plain strings make "hidden_methods" a list.
      payment["Kitchen"] = Json{{"no_gateway", true}, {"hidden_methods", {"online_pay", "points"}}};
      f.setData(docs.payment(), payment);
      PaymentPanelDeps deps;
      deps.shell = f.shell.get();
      deps.payment = &docs.payment();
      deps.users = &docs.users();
      deps.sync = f.sync.get();
      deps.station = QStringLiteral("Counter 1");
      auto* page = new PaymentSettingsPage(std::move(deps), adminAppBarActions(f.pageContext()));
      f.host(page, QSize(1024, 720));
      page->shell()->select(tab);
      if (tab == 0) {
        // One row changed, so the tint, its undo and the save bar show.
        auto* field = page->shell()->page()->findChild<QLineEdit*>(QStringLiteral("field_tip_amount_alert"));
        // Without the field the picture is still taken, only with no changed row. Selecting the
        // old text first makes 60 replace it instead of being added to it.
        if (field) {
          field->setFocus();
          field->selectAll();
          QTest::keyClicks(field, QStringLiteral("60"));
        }
      }
      const QString name = tab == 0 ? QStringLiteral("store_wide") : QStringLiteral("per_station");
      failed += !storeAdminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_payment_%1_%2.png").arg(name, theme)));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when it is built. Offscreen
  // needs no display, and a platform set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Saving an image does not create folders, so the output folder has to exist first.
  QDir().mkpath(out);
  // The count of failed images becomes the exit code, so 0 means that all were written.
  return kestrio::storeAdminShots(out);
}
