// Writes the screenshots of the wallet page (the Balance tab with the Buy Points dialog
// over it, and the Transactions tab), in the modern and dark themes, over a loopback
// backend with made-up rows.
// wallet_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/wallet/wallet_admin_page.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/shell/store_shell.h"

namespace kestrio {
namespace {

using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// Runs a nested event loop for ms milliseconds. A plain sleep would hold up the queued first load,
// the replies and the coroutines waiting for them, and the shots would show the busy page.
void walletShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QByteArray walletShotsLedger() {
  struct Row {
    const char* type;
    const char* category;
    int amount;
    const char* description;
    const char* wallet;
  };
  const Row rows[] = {
      {"DEBIT", "EMAIL", 45, "Email campaign to 9 recipients", "POINTS"},
      {"CREDIT", "PURCHASE", 2000, "Purchased 2000 points ($20.00)", "POINTS"},
      {"DEBIT", "SMS", 24, "SMS campaign to 12 recipients", "POINTS"},
      {"CREDIT", "PURCHASE", 500, nullptr, "PROMOTIONAL"},
      {"ADJUSTMENT", "ADMIN_ADJUSTMENT", 30, "Correction after a double send", "POINTS"},
      {"EXPIRE", "PROMOTIONAL", 100, "Spring promotion ended", "PROMOTIONAL"},
      {"CREDIT", "PURCHASE", 1000, "Purchased 1000 points ($10.00)", "POINTS"},
  };
  Json list = Json::array();
  // Rows run from newest to oldest, so balances are worked out backwards from the 3401 that
  // walletShotsAnswer gives the POINTS wallet. The debit of 45 ends at 3401 and began at 3446; the
  // credit of 2000 then ends at 3446 and began at 1446. Whatever is not CREDIT counts as taken
  // off, ADJUSTMENT and EXPIRE included.
  int balance = 3401;
  int minute = 55;
  for (const Row& r : rows) {
    const bool credit = std::string(r.type) == "CREDIT";
    const int before = credit ? balance - r.amount : balance + r.amount;
    // The number of rows so far sets the time: three rows share a day, an hour apart. Row 0 is the
    // 17th at 18:55, row 2 the 17th at 16:41, row 3 the 16th at 18:34. Minutes drop by 7 and are
    // not padded, so the seventh row ends at 13; an eighth would get the single digit 6.
    Json tx{{"tx_type", r.type},        {"category", r.category}, {"amount", r.amount},
            {"wallet_type", r.wallet},  {"balance_before", before}, {"balance_after", balance},
            {"created_at", "2026-12-1" + std::to_string(7 - list.size() / 3) + "T1" + std::to_string(8 - list.size() % 3) +
                               ":" + std::to_string(minute) + ":00+00:00"}};
    if (r.description) tx["description"] = r.description;
    list.push_back(tx);
    balance = before;
    minute -= 7;
  }
  // The total is larger than the list, as for one page of a longer history; the pager counts its
  // pages from it.
  return QByteArray::fromStdString(Json{{"transactions", list}, {"total", 27}}.dump());
}

FakeResponse walletShotsAnswer(const RecordedRequest& r) {
  if (r.path() == "/rest/v1/rpc/is_super_admin") return FakeResponse{200, "true"};
  if (r.path() == "/rest/v1/rpc/get_wallet_balance")
    return FakeResponse{200, R"({"total_balance":3901,"wallets":[{"wallet_type":"POINTS","balance":3401},
        {"wallet_type":"PROMOTIONAL","balance":500,"expires_at":"2027-01-31T23:59:00+00:00"}]})"};
  if (r.path() == "/rest/v1/rpc/get_wallet_transactions") return FakeResponse{200, walletShotsLedger()};
  if (r.path() == "/rest/v1/rpc/get_service_pricing")
    return FakeResponse{200, R"([{"id":"email_campaign","category":"EMAIL","label":"Campaign Email",
        "description":"Marketing e-mails to customers, per recipient","points_cost":5,"is_active":true},
        {"id":"email_transactional","category":"EMAIL","label":"Transactional Email",
        "description":"Receipts and notices to managers","points_cost":0,"is_active":true},
        {"id":"sms_campaign","category":"SMS","label":"Campaign SMS",
        "description":"Marketing text messages to customers, per recipient","points_cost":2,"is_active":true}])"};
  // init_store_wallet lands here: the page needs that call to succeed but ignores its data.
  return FakeResponse{200, "null"};
}

bool walletShotsSave(QWidget* frame, const QString& path) {
  walletShotsWait(300);
  return frame->grab().save(path);
}

int walletShots(const QString& out) {
  int failed = 0;
  supabase::testing::FakeHttpServer server(walletShotsAnswer);
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    AdminPageFixture f(theme);
    WalletAdminPageDeps deps;
    deps.shell = f.shell.get();
    deps.client = &client;
    deps.storeId = QStringLiteral("s1");
    auto* page = new WalletAdminPage(std::move(deps));
    f.host(page, QSize(1100, 760));
    // The first load is queued and then makes five calls one after another, so it gets longer than
    // a repaint does.
    walletShotsWait(600);
    failed += !walletShotsSave(f.shell.get(), QDir(out).filePath("wallet_balance_" + theme + ".png"));

    // The dialog over the dimmed page, where it opens.
    QPixmap shot = f.shell->grab();
    WalletBuyPointsDialog dialog(page);
    // Index 2 is the $10 chip, so the shot shows another amount than the starting 1.
    dialog.chips()[2]->click();
    dialog.show();
    walletShotsWait(300);
    dialog.move(f.shell->mapToGlobal(QPoint((f.shell->width() - dialog.width()) / 2, (f.shell->height() - dialog.height()) / 2)));
    walletShotsWait(200);
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
    // The dialog is a window of its own and no part of the shell's grab, so it is painted on by
    // hand, at its screen position less that of the shell's corner.
    painter.drawPixmap(dialog.geometry().topLeft() - f.shell->mapToGlobal(QPoint(0, 0)), dialog.grab());
    painter.end();
    failed += !shot.save(QDir(out).filePath("wallet_buy_points_" + theme + ".png"));
    dialog.reject();

    page->tabs()->setCurrentIndex(1);
    failed += !walletShotsSave(f.shell.get(), QDir(out).filePath("wallet_transactions_" + theme + ".png"));
    page->tabs()->setCurrentIndex(2);
    failed += !walletShotsSave(f.shell.get(), QDir(out).filePath("wallet_services_" + theme + ".png"));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // The exit code is the number of shots that could not be saved, from 0 to 8, four per theme. A
  // folder that mkpath could not make shows up here as failed saves.
  return kestrio::walletShots(out);
}
