#pragma once
// Where a request came from, as the limits that count callers by address see it: the
// connection's peer, or, when that peer is one of the deployment's trusted proxies
// (KESTRIO_TRUSTED_PROXIES), the hop that proxy took the request from, which is the last
// address its X-Forwarded-For names that is not itself a trusted proxy. What a client
// writes into X-Forwarded-For on its own is never read.
#include <string>
#include <vector>

namespace kestrio::gateway {

struct GatewayConfig;
struct HttpRequest;

std::string clientAddress(const std::vector<std::string>& trustedProxies, const std::string& peer,
                          const std::string& forwardedFor);
std::string clientAddressOf(const GatewayConfig& config, const HttpRequest& req);

// The address as the limits count it: an IPv6 client by its /64, the block one
// subscriber is given ("2001:db8:1:2::/64"); an IPv4 address as it is.
std::string countedAddress(const std::string& address);

// "a, b,c" as a list of addresses, blanks dropped.
std::vector<std::string> addressList(const std::string& text);

}  // namespace kestrio::gateway
