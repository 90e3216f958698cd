// Writes the platform console's screenshots in the modern and dark themes over a
// throwaway backend: the console home, the users with a super-administrator badge,
// platform settings with sensitive rows, a store's settings with the Magensa
// credentials dialog open, and the console's store request review.
// admin_console_shots <output folder>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "app/pages/admin_console/admin_home_page.h"
#include "app/pages/admin_console/manage_users_page.h"
#include "app/pages/admin_console/platform_settings_page.h"
#include "app/pages/orgs/magensa_editor.h"
#include "app/pages/orgs/store_settings_page.h"
#include "app/pages/requests/store_requests_console.h"
#include "app/services/events/test/backend_setup.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;

void consoleShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString consoleShotsId(const Json& rows) { return QString::fromStdString(rows.at(0).value("id", std::string())); }

void consoleShotsProfile(const Member& user, const char* name) {
  harness().query("UPDATE app_public.user_profiles SET display_name = $2, phone = '+1 555 0100' WHERE user_id = $1::uuid",
                  {user.userId, QString::fromLatin1(name)});
}

bool consoleShotsWrite(const QPixmap& shot, const QString& out, const QString& name, const QString& theme) {
  const bool ok = shot.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, theme)));
  if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(name));
  return ok;
}

bool consoleShotsSave(QWidget* page, const QString& theme, const QString& out, const QString& name) {
  applyTheme(page, getThemeData(theme));
  page->show();
  consoleShotsWait(1500);
  return consoleShotsWrite(page->grab(), out, name, theme);
}

// The page under a dimmed barrier with its open dialog in the middle, as a person sees it.
bool consoleShotsSaveWithDialog(QWidget* page, QDialog* dialog, const QString& theme, const QString& out,
                                const QString& name) {
  consoleShotsWait(800);
  QPixmap shot = page->grab();
  QPainter painter(&shot);
  painter.fillRect(shot.rect(), QColor(0, 0, 0, 110));
  const QPixmap box = dialog->grab();
  painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
  painter.end();
  return consoleShotsWrite(shot, out, name, theme);
}

ConsoleNav consoleShotsNav() {
  ConsoleNav nav;
  nav.go = [](const QString&) {};
  nav.push = [](const QString&) {};
  nav.back = [] { return false; };
  nav.canGoBack = [] { return true; };
  return nav;
}

int consoleShots(const QString& out) {
  if (!harness().ok()) {
    std::fprintf(stderr, "backend: %s\n", qPrintable(harness().error()));
    return 1;
  }
  QString error;
  Member platform = events_test::trySignIn("sam", error);
  Member owner = events_test::trySignIn("olive", error);
  Member member = events_test::trySignIn("mia", error);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {platform.userId});
  consoleShotsProfile(platform, "Sam Ortiz");
  consoleShotsProfile(owner, "Olive Marsh");
  consoleShotsProfile(member, "Mia Chen");
  const QString org = consoleShotsId(
      harness().query("INSERT INTO app_public.organizations (name) VALUES ('Harbour Foods') RETURNING id::text"));
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner'), "
                  "($1::uuid, $3::uuid, 'member')",
                  {org, owner.userId, member.userId});
  const QString store = consoleShotsId(harness().query(
      "INSERT INTO app_public.stores (org_id, name, slug) VALUES ($1::uuid, 'Harbour Grill East', 'east-1') "
      "RETURNING id::text",
      {org}));
  harness().query(
      "INSERT INTO app_public.platform_settings (id, label, description, value, value_type, is_sensitive) VALUES "
      "('codepay_app_id', 'CodePay App ID', 'Sent with every CodePay terminal request', 'cp-app-20931', 'text', false), "
      "('codepay_private_key', 'CodePay Private Key', 'Signs the hosted checkout requests', "
      "E'-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\\n-----END PRIVATE KEY-----', 'pem', true), "
      "('support_phone', 'Support Phone', NULL, '', 'text', true)");
  harness().query(
      "INSERT INTO app_public.org_store_settings (store_id, id, label, description, value, value_type, options) VALUES "
      "($1::uuid, 'payment_gateway', 'Payment Gateway', 'Payment gateway for hosted credit card checkout', 'magensa', "
      "'select', '[{\"value\":\"codepay\",\"label\":\"CodePay Hosted Checkout\"},{\"value\":\"magensa\",\"label\":\"Magensa\"}]'), "
      "($1::uuid, 'magensa_credentials', 'Magensa Gateway Credentials', 'Magensa payment gateway credentials for this "
      "store', '{\"active_id\":\"r2\",\"records\":[{\"id\":\"r1\",\"username\":\"harbour-pilot\",\"password\":\"x\","
      "\"customer_code\":\"HB100\",\"processor_name\":\"TSYS - Pilot\"},{\"id\":\"r2\",\"username\":\"harbour-live\","
      "\"password\":\"y\",\"customer_code\":\"HB100\",\"processor_name\":\"TSYS - Production\"}]}', 'json', NULL), "
      "($1::uuid, 'codepay_merchant_no', 'CodePay Merchant No.', 'CodePay merchant number for this store', '', 'text', NULL), "
      "($1::uuid, 'codepay_store_no', 'CodePay Store No.', 'CodePay store number for this store', '', 'text', NULL)",
      {store});
  harness().query(
      "INSERT INTO app_public.store_requests (user_id, org_id, status, store_name, store_slug, contact_name, "
      "contact_phone, contact_email, notes) VALUES "
      "($1::uuid, $2::uuid, 'pending', 'Harbour Grill West', 'west-1', 'Mia Chen', '+1 555 0142', 'mia@example.com', "
      "'Opening next to the ferry terminal in spring'), "
      "($1::uuid, $2::uuid, 'pending', 'Noodle Bar', 'noodle-bar', 'Olive Marsh', NULL, NULL, NULL)",
      {member.userId, org});

  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      AdminHomePage home(*platform.client, nullptr, consoleShotsNav());
      home.resize(1100, 720);
      failed += !consoleShotsSave(&home, theme, out, QStringLiteral("console_home"));
    }
    {
      ManageUsersPage users(*platform.client, consoleShotsNav());
      users.resize(1100, 720);
      failed += !consoleShotsSave(&users, theme, out, QStringLiteral("console_users"));
    }
    {
      PlatformSettingsPage settings(*platform.client, consoleShotsNav());
      settings.resize(1100, 720);
      failed += !consoleShotsSave(&settings, theme, out, QStringLiteral("console_platform_settings"));
    }
    {
      StoreSettingsPage settings(*owner.client, org, store, QStringLiteral("Harbour Grill East"), StoreSettingsNav{});
      settings.resize(1100, 720);
      failed += !consoleShotsSave(&settings, theme, out, QStringLiteral("store_settings"));
      for (const OrgStoreSetting& s : settings.settings())
        if (s.id == u"magensa_credentials") settings.editSetting(s);
      consoleShotsWait(300);
      auto* dialog = settings.findChild<MagensaCredentialsDialog*>();
      if (!dialog) {
        std::fprintf(stderr, "no credentials dialog\n");
        ++failed;
      } else {
        failed += !consoleShotsSaveWithDialog(&settings, dialog, theme, out, QStringLiteral("store_settings_magensa"));
        dialog->reject();
      }
    }
    {
      StoreRequestsPage requests(platform.client.get(), [] {});
      requests.resize(1100, 720);
      failed += !consoleShotsSave(&requests, theme, out, QStringLiteral("console_store_requests"));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  return kestrio::consoleShots(out);
}
