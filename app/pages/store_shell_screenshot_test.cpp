// Renders the window chrome with the store shell in each theme, offscreen, and checks
// size and a few sampled colours. With KESTRIO_SCREENSHOT_DIR set the grabs are saved
// there as PNG (docs/screens/ keeps the current ones).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "app/guards/test_auth_source.h"
#include "app/guards/test_station_session.h"
#include "app/pages/app_router.h"
#include "app/pages/landing/landing_page.h"
#include "app/pages/test_store_boundary.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/shell/app_frame.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/title_bar.h"
#include "app/theme/theme_data.h"

namespace kestrio {
namespace {

struct Screen {
  TestAuthSource auth;
  TestStationSession station;
  TestStores stores;
  AppServices services;
  AppWindowHandle window;  // unbound: nothing to move or close here
  std::unique_ptr<Router> router;
  AppFrame* frame = nullptr;
  std::unique_ptr<AppFrame> owner;

  explicit Screen(const QString& theme) {
    stores.theme = theme;
    auth.signedIn = true;
    services.auth = &auth;
    services.station = &station;
    services.storeBoundary = stores.factory();
    router = createRouter(services);
    auto* outlet = new RouterOutlet;
    owner = std::make_unique<AppFrame>(window, outlet);
    frame = owner.get();
    router->attach(outlet);
    frame->resize(1024, 768);
  }

  QImage grab(const QString& location, const QString& fileName) {
    router->go(location);
    frame->show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QImage image = frame->grab().toImage();
    const QString dir = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QDir().mkpath(dir);
      image.save(QDir(dir).filePath(fileName));
    }
    return image;
  }
};

struct ThemeCase {
  const char* name;
  const char* theme;
  const char* file;
};

TEST(StoreShellScreenshot, ChromeAndStoreFrameTakeTheStoresTheme) {
  const ThemeCase cases[] = {
      {"modern", "modern", "store_shell_modern.png"},
      {"cafe", "cafe", "store_shell_cafe.png"},
      {"dark", "dark", "store_shell_dark.png"},
  };
  for (const auto& c : cases) {
    Screen screen(c.theme);
    const QImage image = screen.grab("/s/demo/app/Recall", c.file);
    const ThemeData& theme = getThemeData(c.theme);
    const qreal dpr = image.devicePixelRatio();
    auto at = [&](int x, int y) { return image.pixelColor(qRound(x * dpr), qRound(y * dpr)); };
    EXPECT_EQ(image.size() / dpr, QSize(1024, 768)) << c.name;
    // Title bar, then the page's app bar, then the page itself.
    EXPECT_EQ(at(300, TitleBar::kHeight / 2), QColor("#263238")) << c.name;
    EXPECT_EQ(at(300, TitleBar::kHeight + AppBar::kHeight / 2 + 10), theme.appBarBackground()) << c.name;
    EXPECT_EQ(at(20, 700), theme.pageBackground()) << c.name;
  }
}

TEST(StoreShellScreenshot, AccountScreensStayModern) {
  // A client without a session, at an address that refuses: the landing page shows
  // signed out, and its version read fails, leaving out the version line. Made first,
  // it outlives the page that reads through it.
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient client(options);
  Screen screen("dark");  // a store's theme does not reach the landing page
  screen.services.backend = &client;
  const QImage image = screen.grab("/landing", "landing.png");
  ASSERT_NE(qobject_cast<LandingPage*>(screen.router->currentPage()), nullptr);
  const qreal dpr = image.devicePixelRatio();
  EXPECT_EQ(image.pixelColor(qRound(20 * dpr), qRound(700 * dpr)), getThemeData("modern").pageBackground());
  EXPECT_EQ(image.pixelColor(qRound(300 * dpr), qRound((TitleBar::kHeight + 38) * dpr)), QColor("#009688"));
}

}  // namespace
}  // namespace kestrio
