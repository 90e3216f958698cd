#pragma once
// Where the Zelmora platform is: deployment settings, not a store's.
#include <QString>

namespace kestrio {

// Whole base addresses, so that a loopback stand-in serves plain http and ws while a
// real deployment gives https and wss.
struct ZelmoraEndpoints {
  QString apiBase;      // "https://host"
  QString gatewayBase;  // "https://host/prod/pos"
  QString feedBase;     // "wss://host"
  QString demoKey;      // the demonstration restaurant's key
};

}  // namespace kestrio
