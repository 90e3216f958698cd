/*
 * Plays an HTTP client by hand on a blocking Qt socket, where the wait calls move the bytes and no
 * event loop is needed. What arrives is appended to got_ and never trimmed, so a caller expecting
 * a second answer passes the size of the first as from.
 */
#include "backend/gateway/test/raw_connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QUrl>
#include <algorithm>

#include "backend/gateway/test/fixtures.h"

namespace kestrio::backend::testing {

RawConnection::RawConnection(const QString& url, const QString& from) {
  const QUrl base(url.isEmpty() ? harness().url() : url);
  // The source address has to be bound before connecting, or the system picks it.
  if (!from.isEmpty()) socket_.bind(QHostAddress(from));
  socket_.connectToHost(base.host(), static_cast<quint16>(base.port()));
  socket_.waitForConnected(5000);
}

bool RawConnection::send(const QByteArray& bytes) {
  socket_.write(bytes);
  // One wait may flush only part of the bytes; the 5 seconds apply to each wait, not the whole
  // send.
  while (socket_.bytesToWrite() > 0)
    if (!socket_.waitForBytesWritten(5000)) return false;
  return true;
}

QByteArray RawConnection::answer(int timeoutMs, qsizetype from) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    // What came while the request was written is buffered already.
    got_ += socket_.readAll();
    const QByteArray mine = got_.mid(from);
    const qsizetype end = mine.indexOf("\r\n\r\n");
    if (end >= 0) {
      const QByteArray head = mine.left(end).toLower();
      const qsizetype at = head.indexOf("content-length: ");
      // 16 is the length of "content-length: ". Without that header the body counts as empty: the
      // head alone completes the answer.
      const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
      // With the blank line at 40 and a length of 5, the answer is whole at 49 bytes.
      if (mine.size() >= end + 4 + length) return mine;
    }
    socket_.waitForReadyRead(100);
  }
  return got_.mid(from);
}

QByteArray RawConnection::poll() {
  socket_.waitForReadyRead(1);
  got_ += socket_.readAll();
  return got_;
}

bool RawConnection::closedByServer(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  do {
    // Kept at 1 or more, since Qt takes -1 as waiting without limit.
    socket_.waitForReadyRead(static_cast<int>(std::clamp<qint64>(timeoutMs - clock.elapsed(), 1, 100)));
    got_ += socket_.readAll();
  } while (socket_.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs);
  got_ += socket_.readAll();
  return socket_.state() != QAbstractSocket::ConnectedState;
}

QByteArray serviceRequestHead(const QString& path, const QByteArray& framing) {
  return "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + harness().serviceKey().toUtf8() +
         "\r\nAuthorization: Bearer " + harness().serviceKey().toUtf8() +
         "\r\nContent-Type: application/octet-stream\r\n" + framing + "\r\n\r\n";
}

long long processMemoryKb(int pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // "VmRSS:   5120 kB" gives 5120.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

}  // namespace kestrio::backend::testing
