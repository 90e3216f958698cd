#pragma once
// One message of the Zelmora order feed, parsed from its text frame.
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

enum class ZelmoraMessageKind { onlineOrder, scanOrder, scanPay, kitchenHub, kitchenHubTest, pong, unknown };

// The exact wire string of a kind ("ONLINE_ORDER", ..., "pong", "unknown"); unknown for
// none or no match (case matters).
ZelmoraMessageKind zelmoraMessageKindFromString(const std::optional<std::string>& wire);
QString zelmoraMessageKindWire(ZelmoraMessageKind kind);
// "ZelmoraMessageKind.<name>", as log details show it.
QString zelmoraMessageKindText(ZelmoraMessageKind kind);

struct ZelmoraMessage {
  ZelmoraMessageKind kind = ZelmoraMessageKind::unknown;
  std::optional<Json> data;  // a map, or none

  // A "type" of "pong" wins over the kind. Text that is no JSON object, or a `data` that
  // is no map, logs one error line and gives unknown without data.
  static ZelmoraMessage fromRaw(const QString& text);
};

}  // namespace kestrio
