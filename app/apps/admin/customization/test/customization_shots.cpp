// Writes the customisation page's screenshots in the modern and dark themes: the
// store-wide and per-station apps tabs, display, presets, the share tab once published,
// the fetch preview and the verification dialog with a code sent.
// customization_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/customization/customization_edit_sub.h"
#include "app/apps/admin/customization/station_apps_panel.h"
#include "app/apps/admin/store_share/fetch_panel.h"
#include "app/apps/admin/store_share/otp_verify_dialog.h"
#include "app/apps/admin/store_share/share_panel.h"
#include "app/apps/admin/store_share/store_share_remote.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// One share kept in memory, answering the right passcode.
class CustomizationShotsShares final : public StoreShareRemote {
 public:
  // Empty until something is published, and again after a withdrawal.
  std::optional<Json> row;
  QCoro::Task<std::optional<Json>> loadOwn(QString) override { co_return row; }
  // Overwrites the single row, so a second publish replaces the first whatever its name.
  QCoro::Task<> upsert(QString name, QString passcode, Json payload, QString) override {
    row = Json{{"name", name.toStdString()}, {"passcode", passcode.toStdString()}, {"payload", std::move(payload)}};
    co_return;
  }
  QCoro::Task<> withdraw(QString) override {
    row.reset();
    co_return;
  }
  // Gives the payload only when a row exists and the passcode equals the stored one; otherwise the
  // answer is empty. The store id is ignored, so any id will do.
  QCoro::Task<std::optional<Json>> fetchForeign(QString passcode, QString) override {
    if (!row || passcode.toStdString() != (*row)["passcode"]) co_return std::nullopt;
    co_return (*row)["payload"];
  }
};

// Runs a real event loop instead of sleeping, so that timers, deferred deletions and repaints
// queued by the page are handled during the wait.
void customizationShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Lets the widget settle before it is grabbed. False when the image could not be written, for
// instance to a folder that does not exist.
bool customizationShotsSave(QWidget* w, const QString& path) {
  customizationShotsWait(300);
  return w->grab().save(path);
}

// Returns how many images failed to save, 0 when all went well. Each theme gives eight images, so
// a full run writes sixteen. Every theme gets a new fixture and a new set of fakes, so nothing
// published in the first pass is seen in the second.
int customizationShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    AdminPageFixture f(theme);
    f.setData(f.context->documents().store(),
              Json{{"store_init_page", {"dinein", "togo", "pickup", "recall", "report", "time_card", "kds"}},
                   {"snackbar_duration", 3}});
    // Bar has a list of its own and Front has none, so the station tab can be shown in both of its
    // modes.
    f.setData(f.context->documents().users(),
              Json{{"Bar", {{"kind", "STATION"}, {"store_init_page", {"ecr", "recall", "report"}}}},
                   {"Front", {{"kind", "STATION"}}}});
    CustomizationShotsShares shares;
    testing::ScriptedOtpClient otp;
    otp.account = OtpAccount{"manager@noodlebar.example", ""};
    CustomizationEnv env;
    env.shell = f.shell.get();
    env.store = f.context.get();
    env.sync = f.sync.get();
    env.shares = &shares;
    env.otp = &otp;
    // Both prompts agree at once, so no dialog waits for a user who is not there.
    env.confirm = [](QWidget*, ConfirmText) -> QCoro::Task<bool> { co_return true; };
    env.reverify = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    auto* page = new CustomizationEditSub(env, nullptr);
    f.host(page, QSize(1180, 760));
    const auto shot = [&](const QString& name) {
      // Adds 1 for a failed save and 0 otherwise. The theme goes into the file name, as in
      // "customization_presets_dark.png", so the two passes do not overwrite each other.
      failed += !customizationShotsSave(f.shell.get(), QDir(out).filePath(name + "_" + theme + ".png"));
    };
    shot("customization_store_apps");
    page->shell()->select(1);
    shot("customization_station_custom");
    // Switches station without the picker; the panel's own redraw then moves the picker to Front.
    // If the page were of another type the step would be skipped and the shot still taken.
    if (auto* panel = qobject_cast<StationAppsPanel*>(page->shell()->page())) panel->_onStationChanged("Front");
    shot("customization_station_default");
    page->shell()->select(2);
    shot("customization_display");
    page->shell()->select(3);
    shot("customization_presets");
    page->shell()->select(4);
    customizationShotsWait(50);
    if (auto* share = qobject_cast<SharePanel*>(page->shell()->page())) {
      share->nameField()->setText("Noodle Bar Template");
      share->passcodeField()->setText("noodles-2026");
      // Blocks until publishing is done while events keep running. It has to come before the fetch
      // step, which finds nothing in the fake until a share has been stored.
      QCoro::waitFor(share->_publish());
    }
    shot("customization_share_published");
    page->shell()->select(5);
    if (auto* fetch = qobject_cast<FetchPanel*>(page->shell()->page())) {
      fetch->storeIdField()->setText("noodle-bar-main");
      // The same passcode as in the share step, since the fake compares the two.
      fetch->passcodeField()->setText("noodles-2026");
      QCoro::waitFor(fetch->_fetch());
    }
    shot("customization_fetch_preview");

    auto* dialog = new _OtpVerifyDialog(&otp, f.shell.get());
    ui::applyStyle(dialog, ui::paletteOf(f.shell.get()));
    dialog->show();
    QCoro::waitFor(dialog->_sendOtp());
    // Grabs the dialog itself; the shot helper above would grab the shell instead.
    failed += !customizationShotsSave(dialog, QDir(out).filePath("customization_otp_sent_" + theme + ".png"));
    // Deleted while otp still exists. The dialog is a child of the fixture's shell and holds a
    // pointer to otp, which is declared after the fixture and so is destroyed before it.
    delete dialog;
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, because that is when Qt picks its platform.
  // Offscreen needs no display, and a value already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The count of failed images becomes the exit code, so a script sees 0 only when every image was
  // saved.
  return kestrio::customizationShots(out);
}
