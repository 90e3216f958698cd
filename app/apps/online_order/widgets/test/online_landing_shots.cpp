// Writes the store's public front page, wide and narrow, inside the public site's shell
// (its own look) over a store with a gallery, hours and an address. The gallery's
// pictures are drawn here and served from a loopback listener, as a web host would.
// online_landing_shots <output folder>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/online_order/public_online_order_shell.h"
#include "app/apps/online_order/widgets/landing_page.h"
#include "app/state/store/store_providers.h"

#include <qcoro/qcorotimer.h>

namespace kestrio {
namespace {

// Keeps the event loop turning for the given real time, which the listener's sockets and the
// store's delayed answer both need to get anywhere.
void onlineLandingShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A table from above: a bowl, a plate and a cup on warm wood, in one of three moods.
QByteArray onlineLandingShotsPicture(int kind) {
  // The new image's pixels are undefined until drawn, so the wood is painted over the whole of it
  // first.
  QImage image(1600, 900, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor woods[] = {QColor(0x8d, 0x5a, 0x3b), QColor(0x6b, 0x43, 0x2c), QColor(0xa0, 0x6d, 0x45)};
  QLinearGradient wood(0, 0, 1600, 900);
  wood.setColorAt(0, woods[kind % 3].lighter(115));
  wood.setColorAt(1, woods[kind % 3].darker(125));
  p.fillRect(image.rect(), wood);
  p.setPen(QPen(QColor(0, 0, 0, 28), 3));
  // Plank lines every 70 px, sloping slightly and shifted by kind so the pictures differ. For kind
  // 1 the first runs from y = 40 + 13 = 53 on the left to 40 + 20 + 7 = 67 on the right.
  for (int y = 40; y < 900; y += 70) p.drawLine(0, y + (kind * 13) % 30, 1600, y + 20 + (kind * 7) % 25);
  // Paints back to front: a shadow shifted right and down, the rim, then the food at 0.78 of the
  // radius. With r = 250 the food reaches 195 px, which leaves a rim of 55 px. It changes the
  // painter's pen and brush, so whatever is drawn next sets its own.
  auto dish = [&p](QPointF c, double r, QColor rim, QColor food) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(14, 18), r, r);
    p.setBrush(rim);
    p.drawEllipse(c, r, r);
    QRadialGradient g(c, r * 0.8);
    g.setColorAt(0, food.lighter(125));
    g.setColorAt(1, food);
    p.setBrush(g);
    p.drawEllipse(c, r * 0.78, r * 0.78);
  };
  // The bowl is the anchor for the noodles, egg, greens and chopsticks, which are all placed
  // relative to it. Kind 1 moves it to the right, and the plate below then goes to the left to
  // make room.
  const QPointF bowl = kind == 1 ? QPointF(1000, 470) : QPointF(620, 450);
  dish(bowl, 250, QColor(0xf4, 0xf1, 0xea), QColor(0xd9, 0x8a, 0x2b));
  // Noodles, an egg and greens in the bowl.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xf6, 0xd7, 0x8b), 9, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 9; ++i) {
    QPainterPath noodle;
    noodle.moveTo(bowl + QPointF(-140, -90 + i * 22));
    // The first control point lies 50 px above the strand's ends and the second 50 px below, which
    // gives each noodle its S shape. The nine strands start 22 px apart, from 90 px above the
    // bowl's centre to 86 px below it.
    noodle.cubicTo(bowl + QPointF(-40, -140 + i * 22), bowl + QPointF(40, -40 + i * 22),
                   bowl + QPointF(140, -90 + i * 22));
    p.drawPath(noodle);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xfb, 0xfb, 0xf5));
  p.drawEllipse(bowl + QPointF(70, -60), 58, 46);
  p.setBrush(QColor(0xf5, 0xa6, 0x23));
  p.drawEllipse(bowl + QPointF(74, -58), 26, 22);
  p.setBrush(QColor(0x4c, 0x9a, 0x3f));
  for (int i = 0; i < 7; ++i) p.drawEllipse(bowl + QPointF(-90 + i * 14, 90 - (i % 2) * 12), 12, 8);
  dish(kind == 1 ? QPointF(430, 300) : QPointF(1180, 300), 150, QColor(0xfa, 0xfa, 0xfa), QColor(0xc0, 0x4b, 0x2f));
  dish(kind == 2 ? QPointF(300, 720) : QPointF(1260, 700), 95, QColor(0x33, 0x33, 0x33), QColor(0x6b, 0x8e, 0x23));
  // Chopsticks.
  p.setPen(QPen(QColor(0x2b, 0x1d, 0x12), 14, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(bowl.x() + 200, bowl.y() + 300), QPointF(bowl.x() + 560, bowl.y() - 120));
  p.drawLine(QPointF(bowl.x() + 235, bowl.y() + 320), QPointF(bowl.x() + 590, bowl.y() - 95));
  // The painter lets go of the image before it is encoded.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Answers GET /<name> with the picture of that name, anything else with 404.
class OnlineLandingShotsHost final : public QTcpServer {
 public:
  // Keys are request paths with the leading slash, such as "/table0.png".
  std::map<QByteArray, QByteArray> files;

 protected:
  // Takes the raw handle itself, so no connection enters the server's pending queue. The socket is
  // a child of the server and is deleted earlier if the peer disconnects.
  void incomingConnection(qintptr handle) override {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      const QByteArray request = socket->readAll();
      // "GET /table1.png HTTP/1.1" split at the spaces gives the path at index 1. Text without a
      // space gives an empty path and so the 404. This relies on the request line being in the
      // first data that arrives.
      const QByteArray path = request.split(' ').value(1);
      auto found = files.find(path);
      QByteArray reply;
      if (found == files.end()) {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else {
        reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(found->second.size()) + "\r\n\r\n" + found->second;
      }
      socket->write(reply);
      // Closes only after the written bytes have gone out, so a large picture is not cut off. The
      // disconnected signal then deletes the socket.
      socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
};

// The store's published record, answered after a turn of the loop as a backend would.
class OnlineLandingShotsStore final : public StoreBackend {
 public:
  // Succeeds with no row, so what the page shows has to come from getOnlineSettings.
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString) override {
    co_return Result<BackendOutcome, std::optional<Json>>::success(BackendOutcome::ok, std::nullopt);
  }
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return Result<BackendOutcome, Json>::success(BackendOutcome::ok, onlineSettings);
  }
  Json onlineSettings;
};

// Returns the number of pictures that failed, or 1 when the listener cannot start; main uses it as
// the exit code.
int onlineLandingShots(const QString& out) {
  OnlineLandingShotsHost host;
  // No port is given, so the system picks a free one. The picture addresses can therefore be built
  // only after this call.
  if (!host.listen(QHostAddress::LocalHost)) {
    qWarning("no loopback listener");
    return 1;
  }
  for (int i = 0; i < 3; ++i) host.files["/table" + QByteArray::number(i) + ".png"] = onlineLandingShotsPicture(i);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(host.serverPort());

  Json settings = Json::parse(R"({
    "store_name": "Noodle Bar", "store_phone": "(555) 010-0100",
    "store_addr1": "1 Market Street", "store_addr2": "Suite 4", "store_city": "Springfield", "store_state": "CA",
    "store_zip": "94000",
    "store_hours": {
      "monday": {"enabled": true, "slots": [{"open": "11:00", "close": "14:30"}, {"open": "17:00", "close": "21:30"}]},
      "tuesday": {"enabled": true, "slots": [{"open": "11:00", "close": "14:30"}, {"open": "17:00", "close": "21:30"}]},
      "wednesday": {"enabled": false, "slots": []},
      "thursday": {"enabled": true, "slots": [{"open": "11:00", "close": "14:30"}, {"open": "17:00", "close": "21:30"}]},
      "friday": {"enabled": true, "slots": [{"open": "11:00", "close": "22:00"}]},
      "saturday": {"enabled": true, "slots": [{"open": "10:00", "close": "22:00"}]},
      "sunday": {"enabled": true, "slots": [{"open": "10:00", "close": "21:00"}]}
    }
  })");
  settings["store_gallery"] = Json::array();
  // Full addresses on the listener, in the order of the files above; the store's icon reuses the
  // first picture.
  for (int i = 0; i < 3; ++i) settings["store_gallery"].push_back((base + "/table" + QString::number(i) + ".png").toStdString());
  settings["store_icon"] = (base + "/table0.png").toStdString();

  int failed = 0;
  struct Look {
    const char* name;
    int width, height;
  } looks[] = {{"online_landing_wide", 1280, 1060}, {"online_landing_narrow", 400, 1200}};
  for (const Look& look : looks) {
    // Each look gets its own folder, store and orders, so the narrow page starts from an empty box
    // and not from what the wide one stored.
    QTemporaryDir dir;
    OnlineLandingShotsStore store;
    store.onlineSettings = Json{{"settings", settings}, {"order_template", {{"data", {{"order", Json::object()}}}}}};
    testing::GuestMenuFixtureBackend orders;
    PublicStoreBoundary::Deps deps{
        store, [&dir](const QString& name) { return LocalBox::openFile(dir.filePath("pub.db"), name); },
        [&orders](std::shared_ptr<LocalBox> box, PublicStoreContext& context, const QString& id) {
          return std::make_unique<OnlineOrderSession>(std::move(box), context, orders, id.toStdString());
        },
        {}};
    OnlineOrderLandingPage* page = nullptr;
    PublicOnlineOrderShell* shell = nullptr;
    // The builder captures shell and page by reference because neither has its value yet. It
    // dereferences shell, so it must run only after the constructor has returned and the
    // assignment is done. Setting page is also what tells the loop below that the store has
    // loaded.
    shell = new PublicOnlineOrderShell(QStringLiteral("s1"), std::move(deps), [&shell, &page](QWidget* parent) -> QWidget* {
      page = OnlineOrderLandingPage::create(QStringLiteral("s1"), *shell->boundary()->providers(), {}, parent);
      return page;
    });
    shell->resize(look.width, look.height);
    // The pointer away from the page, so no control shows as hovered.
    QCursor::setPos(look.width + 500, look.height + 500);
    shell->show();
    // Waits in steps of 10 ms, about 2 seconds at most, and stops as soon as the page exists.
    for (int i = 0; i < 200 && !page; ++i) onlineLandingShotsWait(10);
    if (!page) {
      qWarning("%s: the page did not open", look.name);
      ++failed;
      // This early way out has to delete the shell too, as nothing else owns it.
      delete shell;
      continue;
    }
    // The pictures arrive over the loopback listener.
    onlineLandingShotsWait(1500);
    const QString file = QDir(out).filePath(QString::fromLatin1(look.name) + ".png");
    failed += !shell->grab().save(file);
    // The shell's dependencies refer to the store, folder and orders of this round, so it must go
    // before they leave scope.
    delete shell;
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Sets no platform of its own, so the pictures are drawn with whichever plugin the environment
  // selects.
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  return kestrio::onlineLandingShots(out);
}
