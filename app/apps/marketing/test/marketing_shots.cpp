// Writes the marketing screens' screenshots over fixtures, in the modern and dark themes:
// the composer (e-mail with a coupon and placeholders), the recipient picker, the coupon
// picker and the history list. marketing_shots <output folder>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/marketing_app.h"
#include "app/apps/marketing/test/fake_marketing_remote.h"
#include "app/router/detached_task.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::marketing {
namespace {

// Supplies the rows behind each picture, chosen to show the edge cases as well as the plain ones.
// The third customer has no name, so a picker row falls back to the contact, and the last has no
// e-mail address. Coupon c-3 has used 20 of its 20 redemptions.
std::shared_ptr<testing::FakeMarketingRemote> marketingShotsRemote() {
  auto remote = std::make_shared<testing::FakeMarketingRemote>();
  remote->customerRows = std::vector<Json>{
      {{"name", "Ann Lee"}, {"phone", "555-0101"}, {"email", "ann@example.com"}},
      {{"name", "Bo Chen"}, {"phone", "555-0102"}, {"email", "bo@example.com"}},
      {{"name", ""}, {"phone", "555-0103"}, {"email", "guest@example.com"}},
      {{"name", "Dana Park"}, {"phone", "555-0104"}, {"email", "dana@example.com"}},
      {{"name", "Eli Moss"}, {"phone", "555-0105"}, {"email", ""}}};
  remote->couponRows = std::vector<Json>{
      {{"id", "c-1"}, {"code", "SPRING5"}, {"name", "Spring Five"}, {"type", "dollar"}, {"value", 5},
       {"max_redemptions", 100}, {"redeemed_count", 38}, {"expires_at", "2027-04-30T23:59:00+00:00"}},
      {{"id", "c-2"}, {"code", "TAKE15"}, {"name", "Fifteen Off"}, {"type", "percent"}, {"value", 15}},
      {{"id", "c-3"}, {"code", "DESSERT"}, {"name", "Free Dessert"}, {"type", "free"}, {"max_redemptions", 20},
       {"redeemed_count", 20}}};
  // A null tx becomes a JSON null, giving a log row that has no wallet transaction to share with
  // others.
  const auto row = [](int id, const char* tx, const char* channel, const char* subject, const char* status,
                      const char* at, bool coupon) {
    Json r{{"id", id}, {"wallet_tx_id", tx ? Json(tx) : Json()}, {"channel", channel}, {"subject", subject},
           {"status", status}, {"points_used", 2}, {"created_at", at}};
    r["metadata"] = coupon ? Json{{"coupon_id", "c-1"}} : Json::object();
    return r;
  };
  // Eight rows in all: four e-mails under tx-1 with the last one failed, three text messages under
  // tx-2, and one e-mail without a transaction. They are listed newest first, as the real remote
  // returns them.
  std::vector<Json> log;
  for (int i = 0; i < 4; ++i)
    log.push_back(row(100 + i, "tx-1", "email", "Spring menu is here — come taste it with $5 off your next visit!",
                      i == 3 ? "failed" : "sent", "2026-03-07T18:04:00+00:00", true));
  for (int i = 0; i < 3; ++i)
    log.push_back(row(90 + i, "tx-2", "sms", "", "sent", "2026-03-01T11:30:00+00:00", false));
  log.push_back(row(80, nullptr, "email", "Thank you for a great year", "sent", "2026-01-02T09:05:00+00:00", false));
  remote->logRows = log;
  return remote;
}

// Takes four pictures in each of two themes and returns how many could not be saved, from 0 to 8.
// Each theme gets its own widgets and fixtures, so nothing ticked or typed in the first round
// shows up in the second.
int marketingShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    const ThemeData& data = getThemeData(theme);
    auto save = [&](QWidget* w, const char* name) {
      // Runs the event loop for a moment so that pending layout, loading and style changes are
      // finished before the grab.
      QTest::qWait(150);
      const QString path = QDir(out).filePath(QStringLiteral("marketing_%1_%2.png").arg(QLatin1String(name), theme));
      if (!w->grab().save(path)) ++failed;
    };
    // Owns the whole widget tree of this round; the app and its frame are destroyed with it when
    // the loop body ends.
    auto host = std::make_unique<QWidget>();
    host->resize(900, 820);
    auto* outer = new QVBoxLayout(host.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(host.get());
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // As the store shell styles its pages, and the section's frame its theme within.
    ui::applyStyle(host.get(), ui::paletteFor(data), themeStyleSheet(data));
    applyTheme(frame, data);
    applyThemePalette(frame, data);

    MarketingAppDeps deps;
    deps.compose.remote = marketingShotsRemote();
    deps.compose.storeName = QStringLiteral("Demo Store");
    deps.compose.orgId = QStringLiteral("org-1");
    // Dialogs are grabbed as they open, styled as the program's windows are.
    const char* dialogShot = nullptr;
    std::function<void(QDialog*)> onDialog;
    // Captures dialogShot and onDialog by reference, so the values set before opening a dialog
    // decide what happens to it. The order matters: onDialog changes the dialog before it is
    // saved, and reject comes last, so the composer is told that nothing was picked. No nested
    // event loop is started, which lets the run continue without a user.
    deps.compose.runDialog = [&](QDialog* dialog) {
      ui::applyStyle(dialog, ui::paletteFor(data), themeStyleSheet(data));
      applyTheme(dialog, data);
      applyThemePalette(dialog, data);
      dialog->show();
      if (onDialog) onDialog(dialog);
      if (dialogShot) save(dialog, dialogShot);
      dialog->reject();
    };
    auto* app = new MarketingApp(QStringLiteral("demo"), std::move(deps), [] {}, frame);
    layout->addWidget(app);
    host->show();
    QTest::qWait(100);

    CampaignCompose* compose = app->compose();
    // Attaches the coupon directly, since the picker dialog is always rejected here and could
    // never deliver one.
    compose->attachCoupon(Json{{"id", "c-1"}, {"code", "SPRING5"}, {"name", "Spring Five"}, {"type", "dollar"},
                               {"value", 5}, {"max_redemptions", 100}, {"redeemed_count", 38}});
    compose->subjectField()->setText(QStringLiteral("Spring at {{store_name}}"));
    compose->messageField()->setPlainText(
        QStringLiteral("Hi {{customer_name}},\n\nOur spring menu is here. Show code {{coupon_code}} for $5 off your "
                       "next visit.\n\n<img src=\"https://demo.example/gallery/spring.jpg\" style=\"max-width:100%;\" />"
                       "\n\nSee you soon,\n{{store_name}}"));
    save(host.get(), "compose");

    dialogShot = "recipients";
    // Ticks two rows through the same method a click uses, so the picture shows ticks and an
    // updated OK count. Position 3 is ticked before 0, and the selection keeps that order. The
    // cast skips any other kind of dialog.
    onDialog = [](QDialog* dialog) {
      if (auto* picker = qobject_cast<RecipientPickerDialog*>(dialog)) {
        picker->toggle(3, true);
        picker->toggle(0, true);
      }
    };
    compose->_showRecipientPicker();
    // Cleared so that the coupon picker is pictured just as it opens.
    onDialog = nullptr;
    dialogShot = "coupons";
    // This picker is a coroutine, so it is started detached and the wait below gives it time to
    // open and be saved. dialogShot must stay set until then, because the dialog may appear only
    // after this line has returned.
    runDetached(compose->_showCouponPicker());
    QTest::qWait(100);
    dialogShot = nullptr;

    app->tabs()->setCurrentIndex(1);
    // Waits until the history has its rows, for two seconds at most, so the picture does not
    // normally show the loading state.
    QTest::qWaitFor([app] { return !app->history()->loading(); }, 2000);
    save(host.get(), "history");
  }
  return failed;
}

}  // namespace
}  // namespace kestrio::marketing

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // Offscreen lets the program run without a display; a platform already set in the environment is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Saving does not create folders, so the output folder has to exist first. The count of failed
  // pictures becomes the exit code, 0 meaning that all were written.
  QDir().mkpath(out);
  return kestrio::marketing::marketingShots(out);
}
