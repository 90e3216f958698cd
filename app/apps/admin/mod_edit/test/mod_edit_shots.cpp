// Writes the modifier editor's and the menu settings page's screenshots in the modern
// and dark themes over the demo store's menu: the editor with its group, action and
// item inspector, and the settings page.
// mod_edit_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "app/apps/admin/menu_settings_edit/menu_settings_edit_sub.h"
#include "app/apps/admin/mod_edit/mod_edit_sub.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/shell/store_shell.h"
#include "app/state/menu_session.h"

namespace kestrio {
namespace {

// Keeps the event loop running for the given time, so pending layout, paint and timer events are
// handled; a plain sleep would hold them back.
void modEditShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A seed file that cannot be opened gives an empty object, and the run goes on with just the nodes
// that modEditShots() adds.
Json modEditShotsSeed() {
  QFile file(QDir(QStringLiteral(KESTRIO_DEMO_SEED_DIR)).filePath(QStringLiteral("menu.json")));
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString())["data"];
}

// Takes four shots in each of two themes, eight images in all, and returns how many could not be
// saved. Each shot gets its own fixture, so no selection carries over.
int modEditShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    for (const char* shot : {"group", "action", "item", "settings"}) {
      testing::MenuEditFixture m(theme);
      Json seed = modEditShotsSeed();
      // The demo's groups have no actions: the editor shows two on the toppings.
      seed["modifier"]["mgrp-toppings"]["actions"] = Json{"act-no", "act-extra"};
      seed["modifier"]["act-no"] = Json{{"id", "act-no"}, {"kind", "ACTION"}, {"name", "No"}, {"bg_color", "#ffe5cc"}};
      seed["modifier"]["act-extra"] = Json{{"id", "act-extra"}, {"kind", "ACTION"}, {"name", "Extra"},
                                           {"bg_color", "#ffe5cc"}};
      m.open(seed);
      const std::string name = shot;
      // Gives names such as mod_edit_group_modern.png and menu_settings_dark.png.
      const QString file = QStringLiteral("%1_%2.png").arg(
          name == "settings" ? QStringLiteral("menu_settings") : QStringLiteral("mod_edit_") + QString::fromLatin1(shot),
          theme);
      if (name == "settings") {
        auto* page = new MenuSettingsEditSub(m.pageContext(), m.menu());
        m.f.host(page, QSize(1280, 800));
      } else {
        auto* page = new ModEditSub(m.pageContext(), m.menu());
        m.f.host(page, QSize(1280, 800));
        // Comes before the other taps, because a group tap clears the chosen action and item. The
        // "group" shot needs nothing more.
        page->tapGroup(QStringLiteral("mgrp-toppings"));
        if (name == "action") page->tapAction(QStringLiteral("act-extra"));
        if (name == "item") {
          const auto items = m.menu().subsOf("modifier", "mgrp-toppings");
          if (!items.empty()) page->tapItem(QString::fromStdString(items.front()));
        }
      }
      // Gives the hosted page time to lay out and paint before the frame is grabbed.
      modEditShotsWait(300);
      failed += !m.f.shell->grab().save(QDir(out).filePath(file));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must be set before the QApplication is built, which picks its platform plugin then; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Saving an image does not create missing folders, so the path is made first.
  QDir().mkpath(out);
  // The number of failed saves becomes the exit code, so 0 means that each image was written.
  return kestrio::modEditShots(out);
}
