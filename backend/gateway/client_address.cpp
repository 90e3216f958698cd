/*
 * Finds the address a request is counted under by walking back from the peer through the forwarded
 * hops. Addresses are compared as text, so trustedProxies must hold the spelling canonical gives,
 * as addressList returns it.
 */
#include "backend/gateway/client_address.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

namespace {

// One spelling per address: an IPv4 address carried in IPv6 reads as IPv4.
std::string canonical(const std::string& text) {
  QHostAddress a(QString::fromStdString(text));
  if (a.isNull()) return text;
  bool v4 = false;
  const quint32 ip4 = a.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip4) : a).toString().toStdString();
}

}  // namespace

std::vector<std::string> addressList(const std::string& text) {
  std::vector<std::string> out;
  for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out.push_back(canonical(t.toStdString()));
  }
  return out;
}

// With p1 and p2 trusted, peer p1 and the header "x, c, p2" pass p2 and return c; x is never
// looked at. If each hop is trusted the farthest one is returned, and with no header the peer
// itself.
std::string clientAddress(const std::vector<std::string>& trustedProxies, const std::string& peer,
                          const std::string& forwardedFor) {
  auto trusted = [&](const std::string& a) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), a) != trustedProxies.end();
  };
  std::string hop = canonical(peer);
  if (!trusted(hop)) return hop;
  // From the nearest hop back: each trusted proxy names the one before it.
  const std::vector<std::string> hops = addressList(forwardedFor);
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    hop = *it;
    if (!trusted(hop)) return hop;
  }
  return hop;
}

std::string clientAddressOf(const GatewayConfig& config, const HttpRequest& req) {
  return clientAddress(config.trustedProxies, req.peer, req.header("x-forwarded-for"));
}

std::string countedAddress(const std::string& address) {
  QHostAddress a(QString::fromStdString(address));
  if (a.isNull() || a.protocol() != QAbstractSocket::IPv6Protocol) return address;
  Q_IPV6ADDR bytes = a.toIPv6Address();
  // Clears the lower 64 bits, so clients that differ only there share one count.
  for (int i = 8; i < 16; ++i) bytes[i] = 0;
  return QHostAddress(bytes).toString().toStdString() + "/64";
}

}  // namespace kestrio::gateway
