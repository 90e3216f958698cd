/*
 * Translates between the feed's wire strings and message kinds, and parses text frames into
 * messages. One table serves the lookup in both directions and the log text. Parsing never lets a
 * std::exception out: a bad frame becomes an unknown message, which the receiver can drop like the
 * others it has no use for.
 */
#include "app/services/delivery/zelmora_message.h"

#include <array>
#include <stdexcept>

#include "app/utils/log.h"

namespace kestrio {
namespace {

struct ZelmoraKindName {
  ZelmoraMessageKind kind;
  const char* wire;
  const char* name;
};

// The unknown row has to stay last, because zelmoraKindName falls back to back(). A new kind needs
// a row here and a larger array size; without a row it would be shown as unknown.
constexpr std::array<ZelmoraKindName, 7> kZelmoraKindNames{{
    {ZelmoraMessageKind::onlineOrder, "ONLINE_ORDER", "onlineOrder"},
    {ZelmoraMessageKind::scanOrder, "SCAN_ORDER", "scanOrder"},
    {ZelmoraMessageKind::scanPay, "SCAN_PAY", "scanPay"},
    {ZelmoraMessageKind::kitchenHub, "KITCHENHUB", "kitchenHub"},
    {ZelmoraMessageKind::kitchenHubTest, "KITCHENHUBTEST", "kitchenHubTest"},
    {ZelmoraMessageKind::pong, "pong", "pong"},
    {ZelmoraMessageKind::unknown, "unknown", "unknown"},
}};

const ZelmoraKindName& zelmoraKindName(ZelmoraMessageKind kind) {
  for (const ZelmoraKindName& k : kZelmoraKindNames) {
    if (k.kind == kind) return k;
  }
  return kZelmoraKindNames.back();
}

}  // namespace

ZelmoraMessageKind zelmoraMessageKindFromString(const std::optional<std::string>& wire) {
  if (!wire) return ZelmoraMessageKind::unknown;
  for (const ZelmoraKindName& k : kZelmoraKindNames) {
    if (*wire == k.wire) return k.kind;
  }
  return ZelmoraMessageKind::unknown;
}

QString zelmoraMessageKindWire(ZelmoraMessageKind kind) { return QString::fromLatin1(zelmoraKindName(kind).wire); }

QString zelmoraMessageKindText(ZelmoraMessageKind kind) {
  return QStringLiteral("ZelmoraMessageKind.") + QString::fromLatin1(zelmoraKindName(kind).name);
}

ZelmoraMessage ZelmoraMessage::fromRaw(const QString& text) {
  try {
    const Json frame = Json::parse(text.toStdString());
    if (!frame.is_object()) throw std::invalid_argument("the frame is no JSON object");
    auto textAt = [&frame](const char* key) -> std::optional<std::string> {
      auto it = frame.find(key);
      // A missing key and a null both read as none. A value that is no string becomes its JSON
      // text, so a kind of 5 reads as "5" and matches no row.
      if (it == frame.end() || it->is_null()) return std::nullopt;
      return it->is_string() ? it->get<std::string>() : it->dump();
    };
    ZelmoraMessage m;
    m.kind = textAt("type") == std::optional<std::string>("pong") ? ZelmoraMessageKind::pong
                                                                   : zelmoraMessageKindFromString(textAt("kind"));
    auto data = frame.find("data");
    if (data != frame.end() && !data->is_null()) {
      if (!data->is_object()) throw std::invalid_argument("the frame's data is no map");
      m.data = *data;
    }
    return m;
  } catch (const std::exception& e) {
    loge(QStringLiteral("ZelmoraMessage"), QStringLiteral("Error parsing Zelmora message"),
         QString::fromUtf8(e.what()));
    // Gives a fresh message, not the half-filled one: a frame with kind "ONLINE_ORDER" and data 5
    // comes back as unknown, so no order kind arrives with its data rejected.
    return {};
  }
}

}  // namespace kestrio
