// Writes the admin pages' screenshots in the modern and dark themes: the dashboard wide
// and narrow, the workflow page with a search and a changed row, the tax and fee page.
// admin_shots <output folder>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include "app/apps/admin/admin_home/admin_home.h"
#include "app/apps/admin/common/settings_row_list.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"
#include "app/apps/admin/workflow/workflow_edit_sub.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Keeps the event loop running while it waits, so that pending layouts, timers and repaints are
// carried out; a plain sleep would hold them up.
void adminShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The demo store's document data, so the pages show what a real store holds.
Json adminShotsSeed(const char* name) {
  QFile file(QDir(QStringLiteral(KESTRIO_DEMO_SEED_DIR)).filePath(QString::fromLatin1(name) + ".json"));
  // A seed that can't be opened gives an empty document, so the picture is still taken, only
  // without the demo values.
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString())["data"];
}

// Grabs the whole shell, not just the page, after 300 ms for the interface to settle. False means
// that the picture could not be written.
bool adminShotsSave(AdminPageFixture& f, const QString& path) {
  adminShotsWait(300);
  return f.shell->grab().save(path);
}

// Takes four pictures in each of two themes and returns how many of the eight could not be saved.
// Each picture gets its own fixture, so a search or a changed row doesn't carry over to the next.
int adminShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    for (const auto& [name, size] : {std::pair{"wide", QSize(1024, 720)}, std::pair{"narrow", QSize(420, 760)}}) {
      AdminPageFixture f(theme);
      f.host(new AdminHome(f.pageContext()), size);
      failed += !adminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_home_%1_%2.png").arg(name, theme)));
    }
    {
      AdminPageFixture f(theme);
      WorkflowSettingsSession& doc = f.context->documents().workflow();
      f.setData(doc, adminShotsSeed("workflow"));
      auto* page = new WorkflowSettingsPage(f.deps(doc));
      f.host(page, QSize(1024, 720));
      page->searchBox()->setText(QStringLiteral("receipt"));
      page->rows()->checkBox("auto_receipt_after_save")->click();
      failed += !adminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_workflow_search_%1.png").arg(theme)));
    }
    {
      AdminPageFixture f(theme);
      FeesSettingsSession& doc = f.context->documents().fees();
      f.setData(doc, adminShotsSeed("fees"));
      auto* page = new FeesSettingsPage(f.deps(doc));
      f.host(page, QSize(1024, 720));
      QLineEdit* tax = page->rows()->field("tax");
      tax->setFocus();
      tax->selectAll();
      // insert replaces the selected text; without selectAll the new rate would be added to the
      // old one.
      tax->insert(QStringLiteral("0.0875"));
      failed += !adminShotsSave(f, QDir(out).filePath(QStringLiteral("admin_fees_%1.png").arg(theme)));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to happen before QApplication is constructed, which is when Qt picks its platform plugin.
  // A value already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Saving a picture doesn't create missing folders, so the output folder is made first.
  QDir().mkpath(out);
  // The exit status is the number of failed pictures, 0 when all were written.
  return kestrio::adminShots(out);
}
