// What a client costs the gateway in time: a request that comes too slowly is cut with
// 408 and its share of the bodies in flight given back, and kept-alive connections with
// no request are closed; with deadlines short enough for a test (set before the harness
// starts the gateway). Outcomes are asserted, never how soon they came.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <vector>

#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/raw_connection.h"

using namespace kestrio::backend::testing;

namespace {

[[maybe_unused]] const bool kShortDeadlines = [] {
  qputenv("KESTRIO_REQUEST_STALL_MS", "300");
  qputenv("KESTRIO_CONNECTION_IDLE_MS", "1500");
  qputenv("KESTRIO_REALTIME_PER_ADDRESS", "20");
  return true;
}();

QByteArray nowhere() { return "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// How many of the connections the server closed, looked at together until all are or
// the time is up.
int closedTogether(const std::vector<std::unique_ptr<RawConnection>>& connections, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  int closed = 0;
  do {
    closed = 0;
    for (const auto& c : connections) closed += c->closedByServer(1) ? 1 : 0;
  } while (closed < static_cast<int>(connections.size()) && clock.elapsed() < timeoutMs);
  return closed;
}

}  // namespace

// Six addresses each holding the head of a 16 MB upload and sending none of it fill the
// server's budget of bodies in flight; each is cut with 408, and what they held comes
// back: another address's upload is then read and stored. A body that trickles in below
// the minimum rate is cut the same way.
TEST(Deadlines, AHeldHeadIsCutAndItsBudgetGivenBack) {
  const QString path = "/storage/v1/object/receipts/" + tenants().storeA + "/held.pdf";
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 6; ++i) {
    held.push_back(std::make_unique<RawConnection>(QString(), QString("127.0.0.%1").arg(11 + i)));
    ASSERT_TRUE(held.back()->send(serviceRequestHead(path, "Content-Length: 16777216"))) << i;
  }
  EXPECT_EQ(closedTogether(held, 20000), 6);
  for (size_t i = 0; i < held.size(); ++i) {
    const QByteArray answer = held[i]->poll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << i << ": " << answer.left(300).toStdString();
  }
  QByteArray file(1 << 20, 'u');
  RawConnection upload(QString(), "127.0.0.17");
  ASSERT_TRUE(upload.send(serviceRequestHead(path, "Content-Length: " + QByteArray::number(file.size())) + file));
  const QByteArray stored = upload.answer(15000);
  EXPECT_TRUE(stored.startsWith("HTTP/1.1 200 ")) << stored.left(300).toStdString();
  const Reply back = get(path, serviceHeaders());
  EXPECT_EQ(back.status, 200);
  EXPECT_TRUE(back.body == file) << back.body.size();

  // Ten bytes at a time, far below the minimum rate.
  RawConnection trickle(QString(), "127.0.0.18");
  ASSERT_TRUE(trickle.send(serviceRequestHead(path, "Content-Length: 100000")));
  QByteArray answer;
  for (int i = 0; i < 300 && answer.isEmpty(); ++i) {
    if (!trickle.send(QByteArray(10, 't'))) break;
    QThread::msleep(50);
    answer = trickle.poll();
  }
  if (answer.isEmpty()) answer = trickle.answer(10000);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.left(300).toStdString();
}

// 100 connections from one address, each answered once and then sending nothing, are
// all closed by the gateway after the idle time; a head begun and not finished is cut
// with 408 the same way.
TEST(Deadlines, IdleConnectionsAreClosed) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<RawConnection>(QString(), "127.0.0.3"));
    ASSERT_TRUE(idle.back()->send(nowhere())) << i;
    ASSERT_TRUE(idle.back()->answer().startsWith("HTTP/1.1 404 ")) << i;
  }
  EXPECT_EQ(closedTogether(idle, 20000), 100);

  // Half a second request after a whole one, on a connection kept alive.
  RawConnection half(QString(), "127.0.0.3");
  ASSERT_TRUE(half.send(nowhere() + "GET /nowhere HTTP/1.1\r\nHost: 127"));
  const QByteArray first = half.answer();
  ASSERT_TRUE(first.startsWith("HTTP/1.1 404 ")) << first.left(300).toStdString();
  const QByteArray cut = half.answer(15000, first.size());
  EXPECT_TRUE(cut.startsWith("HTTP/1.1 408 ")) << cut.left(300).toStdString();
}

namespace {

QByteArray realtimeUpgrade() {
  return "GET /realtime/v1/websocket?apikey=" + harness().anonKey().toUtf8() +
         "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A client's text frame (masked, with a key of zeros) of under 126 bytes.
QByteArray textFrame(const QByteArray& text) {
  return QByteArray("\x81") + static_cast<char>(0x80 | text.size()) + QByteArray(4, '\0') + text;
}

// The frames the server sent after its 101: the payload of each, by opcode.
std::vector<std::pair<int, QByteArray>> framesAfterUpgrade(const QByteArray& got) {
  std::vector<std::pair<int, QByteArray>> frames;
  qsizetype at = got.indexOf("\r\n\r\n");
  if (at < 0) return frames;
  for (at += 4; at + 2 <= got.size();) {
    const int opcode = static_cast<unsigned char>(got[at]) & 0x0f;
    qsizetype length = static_cast<unsigned char>(got[at + 1]) & 0x7f, head = 2;
    if (length == 126) {
      if (at + 4 > got.size()) break;
      length = (static_cast<unsigned char>(got[at + 2]) << 8) | static_cast<unsigned char>(got[at + 3]);
      head = 4;
    }
    if (at + head + length > got.size()) break;
    frames.emplace_back(opcode, got.mid(at + head, length));
    at += head + length;
  }
  return frames;
}

}  // namespace

// One address holds at most the realtime sockets the settings allow (20 here): the next
// is closed as it opens, with the rate limit's reason; the ones it holds and another
// address's are served.
TEST(RealtimeBounds, OneAddressHoldsAtMostItsSockets) {
  auto open = [](const QString& from) {
    auto c = std::make_unique<RawConnection>(QString(), from);
    c->send(realtimeUpgrade());
    return c;
  };
  std::vector<std::unique_ptr<RawConnection>> sockets;
  for (int i = 0; i < 20; ++i) {
    sockets.push_back(open("127.0.0.6"));
    const QByteArray got = sockets.back()->answer();
    ASSERT_TRUE(got.startsWith("HTTP/1.1 101 ")) << i << ": " << got.left(300).toStdString();
  }
  std::unique_ptr<RawConnection> over = open("127.0.0.6");
  std::vector<std::pair<int, QByteArray>> frames;
  for (int i = 0; i < 200 && frames.empty(); ++i) {
    frames = framesAfterUpgrade(over->poll());
    if (frames.empty()) QThread::msleep(20);
  }
  ASSERT_FALSE(frames.empty()) << "no close came: " << over->poll().left(300).toStdString();
  EXPECT_EQ(frames[0].first, 8) << "a close frame";
  const QByteArray close = frames[0].second;
  ASSERT_GE(close.size(), 2);
  EXPECT_EQ((static_cast<unsigned char>(close[0]) << 8) | static_cast<unsigned char>(close[1]), 1008);
  EXPECT_TRUE(close.contains("ConnectionRateLimitReached")) << close.toStdString();

  const QByteArray beat = R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"b"})";
  std::unique_ptr<RawConnection> other = open("127.0.0.7");
  ASSERT_TRUE(other->answer().startsWith("HTTP/1.1 101 ")) << "another address's socket";
  for (RawConnection* c : {sockets.front().get(), other.get()}) {
    ASSERT_TRUE(c->send(textFrame(beat)));
    bool replied = false;
    for (int i = 0; i < 200 && !replied; ++i) {
      for (const auto& [opcode, payload] : framesAfterUpgrade(c->poll()))
        replied = replied || (opcode == 1 && payload.contains("phx_reply"));
      if (!replied) QThread::msleep(20);
    }
    EXPECT_TRUE(replied) << (c == other.get() ? "another address" : "one the address holds");
  }
}
