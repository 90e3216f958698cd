// Writes the screenshots of the Instagram page with a connected account, the gallery
// strip (one picture chosen) and the post log, in the modern and dark themes, over a
// loopback backend with made-up rows and pictures.
// instagram_shots <output folder>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/instagram/instagram_admin_page.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/shell/store_shell.h"
#include "app/widgets/network_image/network_image.h"

namespace kestrio {
namespace {

using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// Lets the event loop run for a fixed time, so requests, image decoding and layout can proceed
// before the page is grabbed.
void instagramShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The listing and the picture answers meet through these names; gallery entry 1, the one chosen
// below, is the second of them if the page keeps this order.
const char* const kInstagramShotsPictures[] = {"brunch.png", "latte.png", "patio.png", "pasta.png", "dessert.png",
                                               "team.png"};

// A food-photo stand-in: a warm gradient with the dish's name.
QByteArray instagramShotsPicture(const QByteArray& name) {
  QImage image(240, 240, QImage::Format_RGB32);
  QPainter p(&image);
  // The hue comes from the name, so a picture looks the same each time it is asked for within a
  // run. The gradient's far end wraps round the colour circle: 340 + 40 gives 20.
  const int hue = static_cast<int>(qHash(name) % 360);
  QLinearGradient g(0, 0, 240, 240);
  g.setColorAt(0, QColor::fromHsv(hue, 120, 235));
  g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 150));
  p.fillRect(image.rect(), g);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(30);
  font.setBold(true);
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(name).section('.', 0, 0));
  // The painter has to let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  image.save(&buffer, "PNG");
  return bytes;
}

// Answers by path alone: credentials, post log, gallery listing and the pictures themselves.
// Anything else gets a 200 with null, so a request the page makes on the side does not turn into
// an error in the screenshot.
FakeResponse instagramShotsAnswer(const RecordedRequest& r) {
  if (r.path() == "/rest/v1/rpc/get_instagram_credentials") {
    // Counted from the moment of the request, so the account is never shown as expired, however
    // late the tool is run.
    const std::string expires = QDateTime::currentDateTimeUtc().addDays(45).toString(Qt::ISODate).toStdString();
    return FakeResponse{200, QByteArray::fromStdString(Json{{"username", "corner_cafe"}, {"user_id", "17841400000000"},
                                                            {"expires_at", expires}, {"app_id", "4242"}}
                                                           .dump())};
  }
  if (r.path() == "/rest/v1/instagram_post_log")
    return FakeResponse{200, R"([
      {"store_id":"s1","status":"published","caption":"Sunday brunch is back: eggs benedict, fresh juice and our new sourdough","created_at":"2026-12-14T10:05:00+00:00"},
      {"store_id":"s1","status":"failed","caption":"Holiday hours","error":"The picture could not be fetched","created_at":"2026-12-12T16:40:00+00:00"},
      {"store_id":"s1","status":"published","caption":"","created_at":"2026-12-09T19:12:00+00:00"}])"};
  if (r.path().startsWith("/storage/v1/object/list/store_gallery")) {
    Json list = Json::array();
    for (const char* name : kInstagramShotsPictures) list.push_back(Json{{"name", name}});
    return FakeResponse{200, QByteArray::fromStdString(list.dump())};
  }
  // The part after the last slash is the file name, and the picture is painted from it on the
  // spot.
  if (r.path().startsWith("/storage/v1/object/public/store_gallery/"))
    return FakeResponse{200, instagramShotsPicture(r.path().mid(r.path().lastIndexOf('/') + 1)), {{"Content-Type", "image/png"}}};
  return FakeResponse{200, "null"};
}

// Returns the number of screenshots that could not be written, which main hands on as the exit
// code. Server and client are shared by both themes and declared before the loop, so they outlive
// the pages that use them; the shell and page are built afresh for each theme.
int instagramShots(const QString& out) {
  int failed = 0;
  supabase::testing::FakeHttpServer server(instagramShotsAnswer);
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  supabase::SupabaseClient client(options);
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    AdminPageFixture f(theme);
    NetworkImageLoader images;
    InstagramAdminPageDeps deps;
    deps.shell = f.shell.get();
    deps.client = &client;
    deps.storeId = QStringLiteral("s1");
    deps.images = &images;
    auto* page = new InstagramAdminPage(std::move(deps));
    f.host(page, QSize(1000, 1060));
    // The gallery has to have arrived before a picture can be chosen from it; the second wait lets
    // the choice and the typed caption reach the screen.
    instagramShotsWait(800);
    if (page->gallery().size() > 1) page->choose(page->gallery()[1]);
    page->captionField()->setPlainText(QStringLiteral("Our winter latte is here ☕ Come by before 11 for a free pastry!"));
    instagramShotsWait(800);
    failed += !f.shell->grab().save(QDir(out).filePath("instagram_connected_" + theme + ".png"));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Qt reads the platform name while the application object is built, so this has to come first;
  // it lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  return kestrio::instagramShots(out);
}
