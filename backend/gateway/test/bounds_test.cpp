// What a client costs the gateway in time: a request that comes too slowly is cut with
// 408 and its share of the bodies in flight given back, and kept-alive connections with
// no request are closed; with deadlines short enough for a test (set before the harness
// starts the gateway). Outcomes are asserted, never how soon they came.
#include <gtest/gtest.h>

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
  for (size_t i = 0; i < held.size(); ++i) {
    const QByteArray answer = held[i]->answer(15000);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << i << ": " << answer.left(300).toStdString();
    EXPECT_TRUE(held[i]->closedByServer(10000)) << i;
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
  int closed = 0;
  for (auto& c : idle) closed += c->closedByServer(20000) ? 1 : 0;
  EXPECT_EQ(closed, 100);

  // Half a second request after a whole one, on a connection kept alive.
  RawConnection half(QString(), "127.0.0.3");
  ASSERT_TRUE(half.send(nowhere() + "GET /nowhere HTTP/1.1\r\nHost: 127"));
  const QByteArray first = half.answer();
  ASSERT_TRUE(first.startsWith("HTTP/1.1 404 ")) << first.left(300).toStdString();
  const QByteArray cut = half.answer(15000, first.size());
  EXPECT_TRUE(cut.startsWith("HTTP/1.1 408 ")) << cut.left(300).toStdString();
}
