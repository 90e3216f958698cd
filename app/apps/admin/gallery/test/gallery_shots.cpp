// Writes the store gallery's screenshots in the modern and dark themes: the page with
// a selection, the details dialog with a thumbnail, the picker in multi mode and the
// item inspector's gallery section, also with a tile lifted by its handle:
// gallery_shots <output folder>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "app/apps/admin/gallery/gallery_admin_page.h"
#include "app/apps/admin/gallery/gallery_details_dialog.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/apps/admin/gallery/test/scripted_gallery_remote.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/shell/store_shell.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Serves a made-up photo for every path, so the tiles load real pictures offline.
class GalleryShotsServer : public QTcpServer {
 public:
  // No port is named, so the system picks a free one; base reads it back for the URLs.
  GalleryShotsServer() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          const QByteArray request = socket->readAll();
          // The second word of the request line is the path: "GET /a.jpg HTTP/1.1" gives "/a.jpg".
          const QByteArray path = request.split(' ').value(1);
          const QByteArray png = galleryShotsPicture(path);
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png.size()) + "\r\n\r\n" + png);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

  // The hash of the path picks the colours and shifts the smallest ellipse, so a path gives the
  // same photo at each request. A seed of 1000 gives hue 280 for the background, 142 and 76 for
  // the two inner ellipses, and no shift.
  static QByteArray galleryShotsPicture(const QByteArray& path) {
    const uint seed = qHash(path);
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    const QColor sky = QColor::fromHsv(static_cast<int>(seed % 360), 110, 235);
    QLinearGradient fill(0, 0, 0, 360);
    fill.setColorAt(0, sky);
    fill.setColorAt(1, sky.darker(160));
    p.fillRect(image.rect(), fill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(240, 200), 150, 95);  // a plate
    p.setBrush(QColor::fromHsv(static_cast<int>((seed / 7) % 360), 200, 200));
    p.drawEllipse(QPointF(240, 195), 95, 55);
    p.setBrush(QColor::fromHsv(static_cast<int>((seed / 13) % 360), 160, 230));
    p.drawEllipse(QPointF(210 + (seed % 40), 180), 30, 20);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }
};

// Points picture URLs at the local server; the rest of the scripted remote is used as it is. The
// base must end in a slash, as the path is joined on directly.
class GalleryShotsRemote : public testing::ScriptedGalleryRemote {
 public:
  explicit GalleryShotsRemote(QString base) : base_(std::move(base)) {}
  QString publicUrl(const QString& path) const override { return base_ + path; }

 private:
  QString base_;
};

// A nested event loop and not a sleep: the server and the widgets live on this thread, so they go
// on working while the time passes.
void galleryShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Seven ready pictures, of which two have no title and those at 0, 2, 4 and 6 have a thumbnail and
// tags, then one failed row that gets no entry in objects.
std::shared_ptr<GalleryShotsRemote> galleryShotsStore(const QString& base, const QString& storeId) {
  auto remote = std::make_shared<GalleryShotsRemote>(base);
  const QString folder = gallery::prefixForStore(storeId);
  const char* names[] = {"1734170000000001_ramen.jpg", "1734170000000002_gyoza.jpg", "1734170000000003_matcha.png",
                         "1734170000000004_bento.jpg", "1734170000000005_mochi.webp", "1734170000000006_udon.jpg",
                         "1734170000000007_katsu.jpg"};
  const char* titles[] = {"Tonkotsu ramen", "Pan-fried gyoza", "", "Salmon bento", "Mochi trio", "", "Katsu curry"};
  for (int i = 0; i < 7; ++i) {
    const QString path = folder + "/" + names[i];
    remote->objects[path] = "x";
    Json row{{"store_id", storeId.toStdString()}, {"object_path", path.toStdString()}, {"status", "ready"}};
    if (*titles[i]) row["title"] = titles[i];
    if (i % 2 == 0) {
      // Cuts the name at its first dot: 1734170000000001_ramen.jpg becomes
      // thumbs/1734170000000001_ramen_thumb.png under the store's folder.
      row["thumb_path"] = (folder + "/thumbs/" + QString(names[i]).section('.', 0, 0) + "_thumb.png").toStdString();
      row["thumb_status"] = "ready";
      row["tags"] = Json::array({"lunch", "popular"});
    }
    remote->rowList.push_back(row);
  }
  remote->rowList.push_back(Json{{"store_id", storeId.toStdString()},
                                 {"object_path", (folder + "/1734170000000009_dessert.png").toStdString()},
                                 {"status", "failed"}, {"error", "Payload too large"}, {"title", "Dessert"}});
  return remote;
}

// The wait gives pictures time to arrive and the marker's 120 ms fade time to end before the grab.
// False means the file could not be written.
bool galleryShotsSave(QWidget* widget, const QString& path) {
  galleryShotsWait(400);
  return widget->grab().save(path);
}

// Takes five shots for each theme and returns how many failed; a failed one does not stop the
// rest.
int galleryShots(const QString& out) {
  int failed = 0;
  GalleryShotsServer server;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      // The block ends this fixture before the menu fixture below is built.
      AdminPageFixture f(theme);
      auto remote = galleryShotsStore(server.base(), f.pageContext().storeId);
      auto* page = new GalleryAdminPage(f.pageContext(), GalleryPageDeps{remote, nullptr});
      f.host(page, QSize(1100, 760));
      // pictures() is indexed right after, so the refresh has to be complete.
      QCoro::waitFor(page->_refresh());
      page->_toggleSelected(page->pictures()[1].objectPath);
      page->_toggleSelected(page->pictures()[3].objectPath);
      failed += !galleryShotsSave(f.shell.get(), QDir(out).filePath(QStringLiteral("admin_gallery_%1.png").arg(theme)));

      page->_toggleSelected(page->pictures()[1].objectPath);
      page->_toggleSelected(page->pictures()[3].objectPath);
      auto* details = new GalleryDetailsDialog(page, page->pictures()[0]);
      ui::applyStyle(details, ui::paletteOf(page));
      details->show();
      failed += !galleryShotsSave(details, QDir(out).filePath(QStringLiteral("admin_gallery_details_%1.png").arg(theme)));
      delete details;

      // Built directly and not through pickUrls, which would wait for the dialog to close. Multi
      // mode is needed, as a tap in single mode would close it before the shot.
      auto* picker = new StoreGalleryPickerDialog(StoreGalleryPickerContext{page, remote}, true, f.pageContext().storeId,
                                                  StoreGalleryPickerResultMode::original, false);
      ui::applyStyle(picker, ui::paletteOf(page));
      picker->show();
      QCoro::waitFor(picker->_load());
      picker->tapTile(0);
      picker->tapTile(2);
      failed += !galleryShotsSave(picker, QDir(out).filePath(QStringLiteral("admin_gallery_picker_%1.png").arg(theme)));
      delete picker;
    }
    {
      testing::MenuEditFixture m(theme);
      Json data = testing::menuEditFixtureData();
      const QString base = server.base() + "stores/s/menu_items/i1/";
      data["menu"]["i1"]["gallery"] = Json::array({(base + "1_latte.jpg").toStdString(), (base + "2_art.jpg").toStdString(),
                                                   (base + "3_beans.jpg").toStdString()});
      data["menu"]["i1"]["icon"] = (base + "thumbs/latte_thumb.png").toStdString();
      m.open(data);
      auto* item = new menu_edit::ItemInspector(m.deps(), "c1", "i1");
      m.f.host(item, QSize(560, 900));
      // Lets the layout settle first, because the scroll bars get their range from it. 100000 is
      // meant as past the end and is cut to the maximum, which shows the bottom of the inspector;
      // the gallery strip keeps its own position.
      galleryShotsWait(200);
      for (QScrollArea* scroll : item->findChildren<QScrollArea*>()) {
        if (scroll->objectName() != QLatin1String("galleryStrip")) scroll->verticalScrollBar()->setValue(100000);
      }
      failed += !galleryShotsSave(m.f.shell.get(), QDir(out).filePath(QStringLiteral("admin_item_gallery_%1.png").arg(theme)));
      // The first tile carried by its handle to between the second and the third, lifted.
      const QList<QWidget*> tiles = item->galleryStrip()->findChildren<QWidget*>(QStringLiteral("galleryTile"));
      if (QWidget* handle = tiles.isEmpty() ? nullptr : tiles[0]->findChild<QWidget*>(QStringLiteral("galleryHandle"))) {
        // The drop point, 2 * 92 - 40 = 144 across and 50 down in the tiles' parent, goes through
        // global coordinates to the handle's own, which QTest expects.
        const QPoint to = handle->mapFromGlobal(tiles[0]->parentWidget()->mapToGlobal(QPoint(2 * 92 - 40, 50)));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(handle, to);
        failed += !galleryShotsSave(m.f.shell.get(),
                                    QDir(out).filePath(QStringLiteral("admin_item_gallery_drag_%1.png").arg(theme)));
        // Released after the grab, so the shot is taken with the button still down.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
      } else {
        // A missing handle counts as a failed shot, so the exit code shows it.
        ++failed;
      }
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to come before QApplication, which loads the platform plugin as it is built. A value
  // already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The exit code is the number of failed shots, 0 when all were saved.
  return kestrio::galleryShots(out);
}
