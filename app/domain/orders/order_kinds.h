#pragma once
// How an order is served (its kind) and where it came from (its source), with the
// colours and labels the screens and print-outs show for them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

struct OrderKind {
  std::string key;
  std::uint32_t color = 0;  // ARGB
};

struct OrderSource {
  std::string key;
  std::uint32_t color = 0;
  std::string label;
  std::string shortLabel;
};

// The canonical kind key of a written kind ("To Go" -> "togo"); unknown texts come back
// lower-cased and trimmed.
std::string _normalizeKind(std::string_view text);
std::optional<OrderKind> getOrderKind(std::string_view text);
std::uint32_t orderKindColor(std::string_view text);
// Whether an order's service kind says when it is served ("ASAP", "SCHEDULED"). A new
// order carries its own kind there ("dinein"), which schedules nothing, so its print-outs
// show no service time.
bool namesServiceTime(std::string_view serviceKind, std::string_view kind);

std::string sourceLabel(std::string_view source);
std::string sourceShortLabel(std::string_view source);
std::uint32_t orderSourceColor(std::string_view source);
// The sources as (key, colour) records, in display order.
const std::vector<OrderKind>& orderSources();
const std::vector<std::string>& sourceDisplayOrder();
const std::vector<OrderKind>& orderKinds();

}  // namespace kestrio
