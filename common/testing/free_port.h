#pragma once
// Loopback ports for tests' throwaway servers.

namespace kestrio::testing {

// A loopback port nobody listens on now, below the kernel's range for outgoing
// connections: a port from that range can become some connection's local end while its
// server is down, and a server that starts again on it then cannot bind. 0 when none.
int freeLoopbackPort();

}  // namespace kestrio::testing
