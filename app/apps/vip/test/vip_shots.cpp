// Writes the VIP page's screenshots in the modern and dark themes: the check-in form,
// and the rewards of a guest with an eligible and with a locked reward, each with two
// coupons held. Runs over a throwaway test backend.
// vip_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/vip/vip_info_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/test/backend_setup.h"
#include "app/services/payments/coupon_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Waits by running an event loop, so timers, replies and repaints go on meanwhile; a plain sleep
// would hold them all up.
void vipShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Reads one field of the first row. Text comes back as it is and other types as their JSON; no
// rows or no such key gives an empty string, so a query that found nothing shows up as an empty
// id.
std::string vipShotsField(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows.at(0).contains(key)) return {};
  const Json& v = rows.at(0).at(key);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Puts a page into a themed window and saves a picture of it. Adding the page to the layout makes
// the window its owner, so the page pointer a caller holds is good just as long as the frame
// lives.
struct VipShotsFrame {
  VipShotsFrame(const QString& theme, QWidget* page, QSize size) {
    const ThemeData& data = getThemeData(theme);
    frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    ui::applyStyle(frame.get(), ui::paletteFor(data), themeStyleSheet(data));
    applyThemePalette(frame.get(), data);
    frame->resize(size);
    frame->show();
    // The page answers a theme change with a rebuild on a later turn of the event loop; the wait
    // lets that happen before the caller touches the page.
    vipShotsWait(300);
  }
  bool save(const QString& path) {
    // Waits once more, for whatever the caller changed since the window was shown.
    vipShotsWait(300);
    return frame->grab().save(path);
  }
  std::unique_ptr<QWidget> frame;
};

// Returns the number of pictures that could not be saved, or 1 when the test data could not be set
// up. The order is fixed: the member signs in, the store is made for that member, and the
// organisation is read from the store.
int vipShots(const QString& out) {
  using namespace events_test;
  QString error;
  Member member = trySignIn("vip-shots", error);
  if (member.userId.isEmpty()) {
    qWarning("sign-in failed: %s", qPrintable(error));
    return 1;
  }
  const QString storeId = tryCreateStore({&member}, error);
  if (storeId.isEmpty()) {
    qWarning("store failed: %s", qPrintable(error));
    return 1;
  }
  const QString orgId = QString::fromStdString(vipShotsField(
      harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
  // Declared before the store context, so the folder is removed after the context that keeps its
  // database there has gone.
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  storeBackend.storeRow = Json{{"id", storeId.toStdString()}, {"name", "Kiko Noodle House"}};
  StoreContext context(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId, storeBackend);
  (void)awaitTask(context.load());
  CouponService coupons(orgId, storeId, *member.client);

  // Adds a coupon and returns its id. The value is passed as text and cast to a number in the
  // query, and an empty scope is stored as NULL.
  auto coupon = [&](const char* code, const char* name, const char* type, const char* scope, const char* value,
                    const char* data) {
    return QString::fromStdString(vipShotsField(
        harness().query("INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, scope, value, data) "
                        "VALUES ($1::uuid, $2::uuid, $3, $4, $5, NULLIF($6, ''), $7::numeric, $8::jsonb) RETURNING id::text",
                        {orgId, storeId, code, name, type, scope, value, data}),
        "id"));
  };
  // The guests below have 5 check-ins and 40 points. The first coupon asks for 5 check-ins and is
  // within reach; the second asks for 100 points and stays locked.
  const QString dumplings = coupon("VIP5", "Free dumplings", "checkin", "", "5", "{}");
  const QString pointsTea = coupon("PTS100", "Free bubble tea", "points", "", "100", "{}");
  const QString tenOff = coupon("TENOFF", "$10 off your order", "dollar", "", "10", "{}");
  const QString coffee = coupon("COFFEE", "Coffee treat", "free", "item", "0", R"({"item_name": "Coffee"})");
  int n = 0;
  for (const char* phone : {"5551234567", "5559876543"}) {
    // Goes on the end of the redemption codes, so the two guests hold different ones: K7Q2M9X1 and
    // K7Q2M9X2.
    const QString suffix = QString::number(++n);
    harness().query("INSERT INTO app_public.customer_tb (store_id, phone, name, checkin, point) VALUES "
                    "($1::uuid, $2, 'Guest', 5, 40)",
                    {storeId, phone});
    // Five visit rows, to agree with the check-in count of 5 on the customer.
    for (int i = 0; i < 5; ++i)
      harness().query("INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES ($1::uuid, $2, "
                      "'2026-03-01')",
                      {storeId, phone});
    // Gives the guest both held coupons in one statement; the same phone and suffix serve both
    // rows.
    harness().query("INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone) "
                    "VALUES ($1::uuid, $2::uuid, $3::uuid, 'K7Q2M9X' || $6, $5), ($1::uuid, $4::uuid, $3::uuid, "
                    "'B3TRW8L' || $6, $5)",
                    {orgId, tenOff, storeId, coffee, phone, suffix});
  }

  // The chosen coupon must be saved before the page is made, because the page's constructor starts
  // looking it up at once.
  auto page = [&](const QString& chosen) {
    JsonPath path{"data"};
    (void)awaitTask(context.documents().customer().set_curr_and_save(
        std::move(path), Json{{"redemption_coupon", {{"id", chosen.toStdString()}}}}));
    VipInfoDeps deps;
    deps.store = &context;
    deps.client = member.client.get();
    deps.coupons = &coupons;
    return new VipInfoPage(storeId, std::move(deps));
  };
  // Works the page as a guest would. A rebuild leaves the old body alive until the event loop
  // deletes it, so more than one lookup button can be found, and just the visible one is clicked.
  auto lookUp = [&](VipInfoPage* p, const char* phone) {
    p->phoneField()->setText(QString::fromLatin1(phone));
    for (QPushButton* b : p->findChildren<QPushButton*>(QStringLiteral("vipInfoLookup")))
      if (b->isVisible()) b->click();
    // Gives the answer up to 100 × 50 ms, five seconds, and goes on as soon as the coupons arrive.
    for (int i = 0; i < 100 && p->activeRedemptions().empty(); ++i) vipShotsWait(50);
  };

  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    const auto path = [&](const char* name) { return QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, theme)); };
    {
      // Each picture has its own block, so the window and its page are gone before the next one is
      // built.
      auto* p = page(dumplings);
      VipShotsFrame f(theme, p, QSize(600, 900));
      // Already in its final form, because the page formats what is typed and not text set from
      // code.
      p->phoneField()->setText(QStringLiteral("(555) 123-4567"));
      failed += !f.save(path("vip_checkin_form"));
    }
    {
      auto* p = page(dumplings);
      VipShotsFrame f(theme, p, QSize(600, 1100));
      // After the frame is shown, since a button in a hidden window does not count as visible.
      lookUp(p, "5551234567");
      failed += !f.save(path("vip_rewards_eligible"));
    }
    {
      auto* p = page(pointsTea);
      VipShotsFrame f(theme, p, QSize(600, 1100));
      lookUp(p, "5559876543");
      failed += !f.save(path("vip_rewards_locked"));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform when it is constructed. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Made first if needed, as saving a picture does not create folders.
  QDir().mkpath(out);
  return kestrio::vipShots(out);
}
