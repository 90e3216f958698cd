/*
 * Picks random ports from 10000 up to the start of the kernel's outgoing range and tests each by
 * binding a loopback socket and closing it again. If that span is too narrow or no try succeeds,
 * the kernel picks the port. The port is not reserved, so the result holds only for the moment of
 * the check.
 */
#include "common/testing/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

namespace kestrio::testing {
namespace {

// Whether a listening socket could take `port` on loopback now: the port it would have
// (0 picks any), or 0.
int bindLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 0;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

int freeLoopbackPort() {
  // Stands in when the kernel's range cannot be read.
  int low = 32768;
  QFile range("/proc/sys/net/ipv4/ip_local_port_range");
  if (range.open(QIODevice::ReadOnly)) {
    const QStringList parts = QString::fromLatin1(range.readAll()).simplified().split(' ');
    if (!parts.isEmpty()) low = parts.front().toInt();
  }
  constexpr int kFirst = 10000;
  // A start of 32768 leaves 22768 candidates, 10000 to 32767. Text that is no number parses as 0
  // and fails this test too.
  if (low - kFirst > 1000) {
    for (int attempt = 0; attempt < 64; ++attempt) {
      const int port = kFirst + static_cast<int>(QRandomGenerator::global()->bounded(low - kFirst));
      if (bindLoopback(port) == port) return port;
    }
  }
  return bindLoopback(0);
}

}  // namespace kestrio::testing
