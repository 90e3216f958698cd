// Writes the "User" page's screenshots in the modern and dark themes: the Admin List tab,
// the Employee tab with an employee and its groups, Group Authorization with a group and
// a search, and the Station tab, and the new-ID dialog; each also in a narrow window.
// user_edit_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <utility>
#include <vector>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/user_edit/admin_manage_page.h"
#include "app/apps/admin/user_edit/employee_page.h"
#include "app/apps/admin/user_edit/group_auth_page.h"
#include "app/apps/admin/user_edit/record_page.h"
#include "app/apps/admin/user_edit/station_page.h"
#include "app/apps/admin/user_edit/user_edit_sub.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

void userEditShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The demo store's users, so the page shows what a real store holds.
Json userEditShotsSeed() {
  QFile file(QDir(QStringLiteral(KESTRIO_DEMO_SEED_DIR)).filePath(QStringLiteral("users.json")));
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString())["data"];
}

// The window sizes and the part they add to a file's name.
std::vector<std::pair<QSize, QString>> userEditShotsSizes() {
  return {{QSize(1280, 760), QString()}, {QSize(560, 800), QStringLiteral("narrow_")}};
}

int userEditShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    // The narrow window in the modern theme only: the dark one adds nothing to its fit.
    for (const auto& [size, suffix] : userEditShotsSizes()) {
      if (!suffix.isEmpty() && theme != QLatin1String("modern")) continue;
      for (const int tab : {0, 3, 2, 4}) {
        AdminPageFixture f(theme);
        f.setData(f.context->documents().users(), userEditShotsSeed());
        auto* page = qobject_cast<UserEditSub*>(buildUserEditSub(f.pageContext()));
        if (!page) return 1;
        f.host(page, size);
        page->shell()->select(tab);
        userEditShotsWait(100);
        QString name;
        if (auto* admins = qobject_cast<user_edit::AdminPage*>(page->shell()->page())) {
          admins->select(QStringLiteral("owner"));
          name = QStringLiteral("user_admin_list_%1%2.png");
        } else if (auto* employees = qobject_cast<user_edit::EmployeePage*>(page->shell()->page())) {
          employees->select(QStringLiteral("manager"));
          name = QStringLiteral("user_employee_%1%2.png");
        } else if (auto* auth = qobject_cast<user_edit::GroupAuthorizationPage*>(page->shell()->page())) {
          auth->selectGroup(QStringLiteral("grp-servers"));
          auth->searchField()->setText(QStringLiteral("order"));
          name = QStringLiteral("user_group_auth_%1%2.png");
        } else if (auto* stations = qobject_cast<user_edit::StationPage*>(page->shell()->page())) {
          stations->select(QStringLiteral("Counter 1"));
          name = QStringLiteral("user_station_%1%2.png");
        }
        userEditShotsWait(300);
        failed += !f.shell->grab().save(QDir(out).filePath(name.arg(suffix, theme)));
      }
    }
    for (const auto& [size, suffix] : userEditShotsSizes()) {
      if (!suffix.isEmpty() && theme != QLatin1String("modern")) continue;
      // The new employee's ID asked over the dimmed page; the dialog is its own window,
      // so it is drawn over the page's picture at its middle.
      AdminPageFixture f(theme);
      f.setData(f.context->documents().users(), userEditShotsSeed());
      auto* page = qobject_cast<UserEditSub*>(buildUserEditSub(f.pageContext()));
      if (!page) return 1;
      f.host(page, size);
      page->shell()->select(3);
      userEditShotsWait(300);
      bool saved = false;
      QWidget* window = f.shell->window();
      QTimer::singleShot(300, window, [&] {
        auto* dialog = window->findChild<user_edit::NewRecordIdDialog*>();
        if (!dialog) return;
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        const QPixmap over = dialog->grab();
        painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
        painter.end();
        saved = shot.save(QDir(out).filePath(QStringLiteral("user_new_id_dialog_%1%2.png").arg(suffix, theme)));
        dialog->reject();
      });
      (void)user_edit::NewRecordIdDialog::ask(page, QStringLiteral("New Employee ID"), QStringLiteral("emp1"));
      failed += !saved;
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  return kestrio::userEditShots(out);
}
