/*
 * Sends one job over a fresh TCP connection and reports how it ended. The connection is made
 * first, under one overall limit; then the job is queued in the socket and drained while the
 * coroutine waits, and finally the socket is closed. Failures are sorted into two outcomes: timed
 * out when a connected printer stops taking data, unreachable when there is no connection or it is
 * lost.
 */
#include "app/services/printing/raw_tcp_send.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace kestrio {
namespace {

PrintResult unreachable(const PrinterAddress& address, const QString& why) {
  return PrintResult::failure(
      PrintOutcome::unreachable,
      QStringLiteral("Printer %1:%2 unreachable: %3").arg(address.host).arg(address.port).arg(why).toStdString());
}

PrintResult stalled(const PrinterAddress& address, std::chrono::milliseconds limit) {
  return PrintResult::failure(PrintOutcome::timedOut, QStringLiteral("Printer %1:%2 took no data for %3 ms")
                                                          .arg(address.host)
                                                          .arg(address.port)
                                                          .arg(limit.count())
                                                          .toStdString());
}

// Connected within the limit. A refused or failed connection answers as soon as the
// socket says so, not at the end of the limit (which waiting for "connected" alone does).
QCoro::Task<bool> connectedWithin(QTcpSocket& socket, const PrinterAddress& address, std::chrono::milliseconds limit) {
  // One deadline covers the name lookup and the connecting together: with a limit of 5000 ms and
  // 2000 ms already spent, the next wait gets 3000 ms.
  const QDeadlineTimer deadline(limit);
  socket.connectToHost(address.host, address.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
  while (socket.state() != QAbstractSocket::ConnectedState) {
    // Checked after each state change, since a refused connection falls back to this state without
    // ever being connected.
    if (socket.state() == QAbstractSocket::UnconnectedState) co_return false;
    const auto left = std::chrono::milliseconds(deadline.remainingTime());
    if (deadline.hasExpired() ||
        !(co_await qCoro(&socket, &QAbstractSocket::stateChanged, left))) {
      socket.abort();
      co_return false;
    }
  }
  co_return true;
}

}  // namespace

QCoro::Task<PrintResult> sendRawBytes(PrinterAddress address, QByteArray bytes, std::chrono::milliseconds connectTimeout,
                                      std::chrono::milliseconds progressTimeout) {
  // Must come before the waits below, which would otherwise get a limit of zero.
  if (progressTimeout <= std::chrono::milliseconds::zero()) progressTimeout = connectTimeout;
  auto socket = std::make_unique<QTcpSocket>();
  const bool connected = co_await connectedWithin(*socket, address, connectTimeout);
  if (!connected) {
    co_return unreachable(address, socket->errorString());
  }
  // write() puts bytes into the socket's own buffer and may take fewer than offered, so the loop
  // goes on from the count accepted. With an empty job both loops are skipped, and the result is
  // still printed.
  qint64 written = 0;
  while (written < bytes.size()) {
    const qint64 n = socket->write(bytes.constData() + written, bytes.size() - written);
    if (n < 0) co_return unreachable(address, socket->errorString());
    written += n;
  }
  // Each wait returns as soon as some bytes went out, so the limit is on a stall, not on
  // the length of the job.
  while (socket->bytesToWrite() > 0) {
    const std::optional<qint64> wrote = co_await qCoro(socket.get()).waitForBytesWritten(progressTimeout);
    if (!wrote) {
      // The state tells the two failures apart: still connected means the printer stalled,
      // anything else means the connection went away. Aborting discards the bytes still queued.
      if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->abort();
        co_return stalled(address, progressTimeout);
      }
      co_return unreachable(address, socket->errorString());
    }
  }
  socket->disconnectFromHost();
  // The socket can already be closed at this point, and then there is no disconnect left to wait
  // for. The outcome of the wait doesn't change the result, because the buffer was empty before
  // closing began.
  if (socket->state() != QAbstractSocket::UnconnectedState)
    co_await qCoro(socket.get()).waitForDisconnected(progressTimeout);
  co_return PrintResult::success(PrintOutcome::printed, {});
}

}  // namespace kestrio
