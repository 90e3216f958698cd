/*
 * Runs NetworkImage and its loader against a small HTTP server on the loopback interface, so the
 * tests need no outside network. Every test makes its own NetworkImageLoader and passes it to its
 * widgets, so kept results and request counts start from nothing. Loads finish through the event
 * loop; the tests therefore wait for a state with waitUntil before they look at counts, the cache
 * or pixels.
 */
#include "app/widgets/network_image/network_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::waitUntil;

// A loopback server: "/ok.png" answers a small PNG, anything else 404; it counts the
// requests it reads.
class NetworkImageTestServer {
 public:
  NetworkImageTestServer() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // No port is named, so the system picks a free one and parallel runs do not collide; url()
    // reads the port back.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One newConnection signal may stand for several waiting connections, so the loop takes them
      // until none is left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          // Data that does not begin a GET, such as a later piece of the same request head, is
          // ignored; otherwise one request could be counted and answered twice.
          if (!head.startsWith("GET ")) return;
          ++requests;
          // Cuts the path out of the request line: in "GET /ok.png HTTP/1.1" the second space is
          // at index 11, so mid(4, 7) gives "/ok.png".
          const QByteArray path = head.mid(4, head.indexOf(' ', 4) - 4);
          const bool ok = path == "/ok.png";
          const QByteArray body = ok ? png_ : QByteArray("missing");
          socket->write((ok ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                        QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
          // The close waits until the written bytes have gone out, so the answer is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path));
  }
  int requests = 0;

 private:
  QTcpServer server_;
  QByteArray png_;
};

TEST(NetworkImageTest, OnlyWebAddressesAreRequested) {
  NetworkImageLoader loader;
  for (const QString url : {QStringLiteral("ftp://example.com/a.png"), QString(), QStringLiteral("  "),
                            QStringLiteral("file:///tmp/a.png"), QStringLiteral("🍔")}) {
    NetworkImage image(url, {QStringLiteral("🍽"), 40}, nullptr, &loader);
    EXPECT_EQ(image.state(), NetworkImage::State::failed) << url.toStdString();
  }
  EXPECT_EQ(loader.requestCount(), 0);
  // Blanks around the address are accepted, but the scheme must be in lower case.
  EXPECT_TRUE(isWebAddress(QStringLiteral(" https://a.example/x.png")));
  EXPECT_TRUE(isWebAddress(QStringLiteral("http://a.example")));
  EXPECT_FALSE(isWebAddress(QStringLiteral("HTTPS://a.example")));
}

TEST(NetworkImageTest, OneAddressIsFetchedOnceForEveryTile) {
  NetworkImageTestServer server;
  NetworkImageLoader loader;
  NetworkImage first(server.url("/ok.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  NetworkImage second(server.url("/ok.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  // No event has been processed yet, so the first load is still open when the second tile has
  // asked for the same address.
  EXPECT_EQ(first.state(), NetworkImage::State::loading);
  ASSERT_TRUE(waitUntil([&] {
    return first.state() == NetworkImage::State::loaded && second.state() == NetworkImage::State::loaded;
  }));
  // A tile made later takes the kept picture at once.
  NetworkImage third(server.url("/ok.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  EXPECT_EQ(third.state(), NetworkImage::State::loaded);
  // Both ends are counted: the loader's number shows what it started, the server's what really
  // arrived.
  EXPECT_EQ(loader.requestCount(), 1);
  EXPECT_EQ(server.requests, 1);
}

TEST(NetworkImageTest, AFailedLoadShowsTheCallersSymbol) {
  NetworkImageTestServer server;
  NetworkImageLoader loader;
  NetworkImage image(server.url("/missing.png"), {QStringLiteral("🥗"), 40}, nullptr, &loader);
  image.resize(80, 80);
  ASSERT_TRUE(waitUntil([&] { return image.state() == NetworkImage::State::failed; }));
  EXPECT_EQ(image.fallback().glyph, QStringLiteral("🥗"));
  // The failure is kept: no second request for the same address.
  NetworkImage again(server.url("/missing.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  EXPECT_EQ(again.state(), NetworkImage::State::failed);
  EXPECT_EQ(server.requests, 1);
  // A closed widget is not called back.
  auto* gone = new NetworkImage(server.url("/ok.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  delete gone;
  // The load outlives the widget that began it: the picture still reaches the loader's cache.
  ASSERT_TRUE(waitUntil([&] { return loader.cached(server.url("/ok.png")).has_value(); }));
}

TEST(NetworkImageTest, ThePictureIsCroppedToFill) {
  NetworkImageTestServer server;
  NetworkImageLoader loader;
  NetworkImage image(server.url("/ok.png"), {QStringLiteral("🍽"), 40}, nullptr, &loader);
  // Filling a 60 by 60 square scales the 4 by 2 picture to 120 by 60 and cuts the extra width.
  // Merely fitting it would give 60 by 30 and leave the corners uncovered.
  image.resize(60, 60);
  ASSERT_TRUE(waitUntil([&] { return image.state() == NetworkImage::State::loaded; }));
  // The grabbed image is in device pixels, so the points below are scaled: at a ratio of 2, (59,
  // 59) is read at (118, 118).
  const QImage shot = image.grab().toImage();
  // A 4 by 2 red picture covers the whole square, corners included.
  for (const QPoint at : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59), QPoint(30, 30)})
    EXPECT_EQ(shot.pixelColor(at * shot.devicePixelRatio()).red(), 255) << at.x() << "," << at.y();
}

}  // namespace
}  // namespace kestrio
