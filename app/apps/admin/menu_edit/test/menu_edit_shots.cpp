// Writes the menu editor's screenshots in the modern and dark themes, over the demo
// store's menu: with the group, the category and the item inspector, the last scrolled
// to its prices and to its modifiers.
// menu_edit_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/shell/store_shell.h"
#include "app/state/menu_session.h"

namespace kestrio {
namespace {

// Runs a nested event loop instead of sleeping, so posted layouts, paints and timers are handled
// while the caller waits.
void menuEditShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A seed that cannot be opened gives an empty object instead of stopping the run.
Json menuEditShotsSeed(const char* name) {
  QFile file(QDir(QStringLiteral(KESTRIO_DEMO_SEED_DIR)).filePath(QString::fromLatin1(name) + ".json"));
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString())["data"];
}

// The wait lets pending layout and painting finish before the grab, which takes the whole shell
// and not just the page. False means the image was not written.
bool menuEditShotsSave(AdminPageFixture& f, const QString& path) {
  menuEditShotsWait(300);
  return f.shell->grab().save(path);
}

// The row's position is taken relative to the scrolled content, so the current scroll offset does
// not matter. The 60 pixels keep some context above the row: a row at 500 scrolls to 440, one at
// 40 to 0. If the scroll area or the row is not found, the position stays as it is.
void menuEditShotsScrollTo(MenuEditSub& page, const std::string& rowKey) {
  auto* scroll = page.inspector()->findChild<QScrollArea*>("inspectorScroll");
  QWidget* row = page.inspector()->row(rowKey);
  if (!scroll || !row) return;
  const QPoint at = row->mapTo(scroll->widget(), QPoint(0, 0));
  scroll->verticalScrollBar()->setValue(std::max(0, at.y() - 60));
}

// Returns how many images failed to save, out of ten wide ones (two themes by five shots) and
// three narrow ones.
int menuEditShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    for (const char* shot : {"group", "category", "category_printing", "item_prices", "item_modifiers"}) {
      // A new fixture for each shot keeps selections and unsaved patches from leaking into the
      // next picture.
      testing::MenuEditFixture m(theme);
      m.open(menuEditShotsSeed("menu"));
      auto* page = new MenuEditSub(m.pageContext(), m.menu());
      m.f.host(page, QSize(1280, 800));
      const std::string name = shot;
      // The prefix covers both "category" and "category_printing". The "group" shot matches no
      // branch and shows the page as it opens.
      if (name.starts_with("category")) page->tapCategory(QStringLiteral("cat-mains"));
      if (name == "category_printing") {
        menuEditShotsWait(100);
        menuEditShotsScrollTo(*page, "printer.kitchen");
      }
      if (name.starts_with("item")) {
        // front() needs the category to hold at least one item in the seed.
        page->tapItem(QString::fromStdString(m.menu().subsOf("menu", "cat-starters").front()));
        // The new inspector needs a turn of the event loop to be laid out before its rows have
        // positions to scroll to.
        menuEditShotsWait(100);
        if (name == "item_modifiers") {
          // A popup group chosen and not yet saved, so the change marks show.
          const auto groups = m.menu().groupIds("modifier");
          if (!groups.empty())
            page->inspector()->applyPatch(Json{{"modifier", {{"popup", {{"enable", true}, {"data", {groups.front()}}}}}}});
          menuEditShotsWait(100);
        }
        menuEditShotsScrollTo(*page, name == "item_prices" ? "prices.unit_price" : "modifier.popup");
      }
      // A failed save adds one. The names read like menu_edit_group_dark.png.
      failed += !menuEditShotsSave(m.f, QDir(out).filePath(QStringLiteral("menu_edit_%1_%2.png")
                                                               .arg(QString::fromLatin1(shot), theme)));
    }
  }
  // The narrow window: the category's schedule and the item's gallery and prices fit the
  // inspector's pane without cutting.
  for (const char* shot : {"category", "item_gallery", "item_prices"}) {
    testing::MenuEditFixture m(QStringLiteral("modern"));
    m.open(menuEditShotsSeed("menu"));
    auto* page = new MenuEditSub(m.pageContext(), m.menu());
    m.f.host(page, QSize(560, 800));
    const std::string name = shot;
    if (name == "category") {
      page->tapCategory(QStringLiteral("cat-mains"));
      menuEditShotsWait(100);
      menuEditShotsScrollTo(*page, "options.schedule");
    } else {
      // Both item shots select the same item; "item_gallery" stays unscrolled and so shows the top
      // of the inspector.
      page->tapItem(QString::fromStdString(m.menu().subsOf("menu", "cat-starters").front()));
      menuEditShotsWait(100);
      if (name == "item_prices") menuEditShotsScrollTo(*page, "prices.unit_price");
    }
    failed += !menuEditShotsSave(
        m.f, QDir(out).filePath(QStringLiteral("menu_edit_%1_narrow_modern.png").arg(QString::fromLatin1(shot))));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // The platform is read when QApplication is constructed, so it has to be set before that;
  // offscreen lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // The failure count becomes the exit status, so 0 means that all images were written.
  return kestrio::menuEditShots(out);
}
