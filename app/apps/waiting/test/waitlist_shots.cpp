// Writes the waitlist's screenshots in the modern and dark themes: the cover, the
// sign-in form upright and on its side, the host's page with waiting, seated and
// cancelled parties, and its add dialog. Runs over a throwaway test backend.
// waitlist_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <QCoro/QCoroTask>

#include "app/apps/waiting/wait_cover_page.h"
#include "app/apps/waiting/wait_cust_page.h"
#include "app/apps/waiting/waitlist_manage_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/test/backend_setup.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Runs an event loop for the given time instead of sleeping, so timers, layouts and paints go on
// meanwhile.
void waitlistShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A frame in the store's theme, as the app host wraps its pages.
struct WaitlistShotsFrame {
  // Adding the page to the layout makes it a child of the frame, which the unique_ptr owns. The
  // page is therefore deleted with this object, and pointers to it are good only within the same
  // scope.
  WaitlistShotsFrame(const QString& theme, QWidget* page, QSize size) {
    const ThemeData& data = getThemeData(theme);
    frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    ui::applyStyle(frame.get(), ui::paletteFor(data), themeStyleSheet(data));
    applyThemePalette(frame.get(), data);
    frame->resize(size);
    frame->show();
    waitlistShotsWait(300);
  }
  bool save(const QString& path) {
    // Gives changes made since the constructor, such as filled fields, time to be laid out before
    // the picture is taken.
    waitlistShotsWait(200);
    return frame->grab().save(path);
  }
  std::unique_ptr<QWidget> frame;
};

// Returns 1 when the sign-in or the store fails, otherwise the number of pictures that could not
// be saved. A full run makes 12: seven in modern, and five in dark, which skips the narrow pair.
int waitlistShots(const QString& out) {
  using namespace events_test;
  QString error;
  Member member = trySignIn("waitlist-shots", error);
  if (member.userId.isEmpty()) {
    qWarning("sign-in failed: %s", qPrintable(error));
    return 1;
  }
  const QString storeId = tryCreateStore({&member}, error);
  if (storeId.isEmpty()) {
    qWarning("store failed: %s", qPrintable(error));
    return 1;
  }
  // Declared ahead of the context and session that use them, so the folder, backend and clock are
  // destroyed after those.
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  StoreContext context(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId, storeBackend);
  (void)awaitTask(context.load());
  // The clock, the day of the rows and their creation times all come from this one reading, so a
  // party's age against the clock is the minutes given in its seed.
  const QDateTime now = QDateTime::currentDateTime();
  testing::FakeClock clock{now};
  const QString ymd = now.date().toString(QStringLiteral("yyyy-MM-dd"));
  struct Seed {
    const char* name;
    const char* phone;
    int size;
    const char* status;
    int minutesAgo;
    const char* notes;
  };
  const Seed seeds[] = {
      {"Maria Gonzalez", "5551234567", 4, "WAITING", 52, "High chair, booth if possible"},
      {"Kenji Sato", "5559876543", 2, "SEATED", 47, nullptr},
      {"Priya Patel", "5552223333", 6, "CANCELLED", 40, nullptr},
      {"Tom Becker", "5554445555", 3, "WAITING", 31, nullptr},
      {"Ana Lima", "15557778888", 2, "WAITING", 12, nullptr},
  };
  for (const Seed& s : seeds) {
    // All parameters go as text, hence the casts in the statement. Null notes are sent as an empty
    // text, which NULLIF turns back into SQL NULL. The creation time is written in UTC with its
    // "Z", so the database's own time zone doesn't shift it.
    harness().query(
        "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, status, notes, created_at) "
        "VALUES ($1::uuid, $2, $3, $4, $5::int, $6, NULLIF($7, ''), $8::timestamptz)",
        {storeId, ymd, QString::fromLatin1(s.name), QString::fromLatin1(s.phone), QString::number(s.size),
         QString::fromLatin1(s.status), QString::fromLatin1(s.notes ? s.notes : ""),
         now.addSecs(-60 * s.minutesAgo).toUTC().toString(Qt::ISODate)});
  }
  // Loaded after the inserts, so that the seeded parties are there to be read.
  WaitlistSession session(context, storeId, *member.client, clock);
  (void)awaitTask(session.load());

  // The result points at the session and clock on this function's stack, so pages built from it
  // must go before the function returns; each frame's block sees to that.
  auto deps = [&](SnackSink* snacks) {
    WaitlistPageDeps d;
    d.session = &session;
    d.storeId = storeId;
    d.storeName = QStringLiteral("Kiko Noodle House");
    d.snacks = snacks;
    d.clock = &clock;
    return d;
  };
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    const auto path = [&](const char* name) { return QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, theme)); };
    {
      GuestCoverDeps cover;
      cover.storeName = QStringLiteral("Kiko Noodle House");
      // The cover is only pictured and never tapped, so its sign-in callback can return null.
      WaitlistShotsFrame f(theme, new WaitCoverPage(cover, [] { return nullptr; }), QSize(1024, 720));
      failed += !f.save(path("waitlist_cover"));
    }
    // The form picks its layout by comparing width with height: 480 by 860 stacks the fields and
    // party size, 1024 by 720 sets them side by side. Both are at least 600 high, so neither is
    // compact.
    for (const auto& [name, size] : {std::pair{"wait_cust_portrait", QSize(480, 860)},
                                     std::pair{"wait_cust_landscape", QSize(1024, 720)}}) {
      auto* form = new WaitCustPage(deps(nullptr), {});
      WaitlistShotsFrame f(theme, form, size);
      // setText() doesn't emit textEdited, so the form's phone formatter stays out of this and the
      // number is given already formatted.
      form->nameField()->setText(QStringLiteral("Jordan Ellis"));
      form->phoneField()->setText(QStringLiteral("(555) 321-0987"));
      form->changePartySize(2);
      failed += !f.save(path(name));
    }
    // The host's page at 1024 and, in the modern look, at its narrow width (below 500).
    for (const auto& [suffix, size] : {std::pair{"", QSize(1024, 860)}, std::pair{"_narrow", QSize(420, 860)}}) {
      // An empty suffix is the wide picture, made in both themes.
      if (*suffix && theme != QLatin1String("modern")) continue;
      auto* page = new WaitlistManagePage(deps(nullptr), {});
      WaitlistShotsFrame f(theme, page, size);
      // Without a filter of ALL the seated and cancelled parties could be left out of the picture.
      page->setFilter(QStringLiteral("ALL"));
      failed += !f.save(path((std::string("waitlist_manage") + suffix).c_str()));
      page->findChild<QToolButton*>(QStringLiteral("addCustomerButton"))->click();
      waitlistShotsWait(100);
      // When the field isn't found, the picture is still taken, only without the name.
      if (auto* name = page->findChild<QLineEdit*>(QStringLiteral("addName"))) name->setText(QStringLiteral("Lee Wong"));
      failed += !f.save(path((std::string("waitlist_add_dialog") + suffix).c_str()));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must be set before QApplication is built, which reads it to choose the platform plugin.
  // Offscreen needs no display; a value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The count of failures becomes the exit code, so 0 means every picture was written.
  return kestrio::waitlistShots(out);
}
