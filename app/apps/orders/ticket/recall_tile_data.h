#pragma once
// The summary of one order that every order tile shows, built from the order map with
// the values of its `facts` preferred, and the texts and colours the tile derives.
#include <cstdint>
#include <string>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

// 24 fields; none is ever null.
struct RecallTileData {
  std::string order_id;
  std::string kind;
  std::string status;
  std::string grand_total;  // money text, or the stored text when it is no number
  std::string daily_seq;
  std::string server_name;
  std::string customer_name;
  std::string customer_phone;
  std::string address;
  std::string table_name;
  std::int64_t split_count = 0;
  bool voided = false;
  bool refunded = false;
  bool is_conflict = false;
  bool paid = false;
  bool receipted = false;
  bool kitchened = false;
  bool is_hold = false;
  bool attention = false;
  std::string source;
  std::string kh_provider;
  std::string service_time;
  std::string service_kind;
  std::string created_at;

  bool operator==(const RecallTileData&) const = default;
};

// Reads the map only.
RecallTileData tileFromOrder(const Json& order);

// The text of facts[key] when it is not empty, else the fallback.
std::string pref(const Json& facts, const char* key, const std::string& fallback);

// "3:07 PM" in local time, the language's short time outside English; "" when the
// creation time is not a date-time.
std::string _formatCreatedAt(const RecallTileData& data, const l10n::AppLocalizations& texts = {});
// "ASAP", the scheduled time on the 12-hour clock, or the stored text; outside English the
// language's word for "ASAP" and its short time.
std::string _formatServiceTime(const RecallTileData& data, const l10n::AppLocalizations& texts = {});
// The platform's name for third-party orders, else the source's short label.
std::string _sourceLabel(const RecallTileData& data);
std::uint32_t _sourceColor(const std::string& source);

// The tile's state colours (ARGB); `surface`, `outline` and `accent` come from the theme.
struct TileStateColors {
  std::uint32_t background;
  std::uint32_t border;
  int borderWidth;
  std::uint32_t text;  // 0: the theme's text colour
  bool struck;
};
TileStateColors tileStateColors(const RecallTileData& data, bool selected, std::uint32_t surface,
                                std::uint32_t outline, std::uint32_t accent);
// Paid, and neither voided nor refunded.
bool tileShowsPaidStamp(const RecallTileData& data);

namespace order_split {

// The order tile of the merge picker.
RecallTileData _tileDataFromOrder(const Json& order);

}  // namespace order_split

}  // namespace kestrio
