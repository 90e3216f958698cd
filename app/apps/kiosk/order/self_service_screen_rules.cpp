/*
 * Turns the screen kind and the available size into the cover card's measures, and a column
 * setting of unknown JSON type into a usable grid width. The cover goes through a size class that
 * picks one row of measures; the grid reads the setting first and then applies each screen's own
 * default and limits.
 */
#include "app/apps/kiosk/order/self_service_screen_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrio::self_service {

CoverSize coverSizeClass(SelfServiceApp app, int width, int height) {
  if (app == SelfServiceApp::kiosk) {
    // Height is tested first, so a kiosk 500 wide and 1200 high is large and not compact. That is
    // why the large row still looks at the width for its side padding.
    if (height > 1000) return CoverSize::large;
    return width < 600 ? CoverSize::compact : CoverSize::regular;
  }
  if (height < 500) return CoverSize::shortHeight;
  return width > 800 ? CoverSize::wide : CoverSize::regular;
}

CoverMetrics coverMetrics(SelfServiceApp app, int width, int height) {
  const CoverSize size = coverSizeClass(app, width, height);
  const bool kiosk = app == SelfServiceApp::kiosk;
  const int maxWidth = kiosk ? 800 : 700, radius = kiosk ? 32 : 24, border = kiosk ? 3 : 2;
  switch (size) {
    case CoverSize::large:
      return {size, 160, 28, 60, width < 600 ? 32 : 48, 48, 24, 36, 45, 28, 24,
              maxWidth, radius, border};
    case CoverSize::compact:
      return {size, 100, 20, 40, 32, 40, 20, 28, 28, 22, 22,
              maxWidth, radius, border};
    case CoverSize::wide:
      return {size, 120, 20, 40, 48, 40, 20, 28, 36, 24, 22,
              maxWidth, radius, border};
    case CoverSize::shortHeight:
      return {size, 80, 12, 24, 32, 32, 16, 24, 28, 22, 16,
              maxWidth, radius, border};
    case CoverSize::regular:
      // Both apps can be regular but with different measures, so this class is settled after the
      // switch.
      break;
  }
  if (kiosk)
    return {size, 140, 20, 40, 48, 40, 20, 28, 36, 24, 22, maxWidth, radius, border};
  return {size, 100, 20, 40, 48, 40, 20, 28, 32, 22, 22, maxWidth, radius, border};
}

std::optional<int> columnSetting(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  // Clamped as a 64-bit value before the cast, so 5000000000 gives 1000 and does not overflow an
  // int.
  if (value->is_number_integer()) return static_cast<int>(std::clamp<std::int64_t>(value->get<std::int64_t>(), -1000, 1000));
  if (value->is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(value->get<std::uint64_t>(), 1000));
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // Infinity and NaN have no integer part, and casting them to int is undefined.
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<int>(std::clamp(std::trunc(d), -1000.0, 1000.0));
  }
  const std::string text = textOf(*value);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars does not accept a leading plus sign, so "+3" needs it skipped.
  if (begin != end && *begin == '+') ++begin;
  int parsed = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, parsed);
  // The whole text must be used up: "3x" and "2.5" stop early and give none, as do an empty text
  // and a lone "+".
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return parsed;
}

int kioskGridColumns(const Json* value) { return std::clamp(columnSetting(value).value_or(2), 1, 6); }

int tableSideGridColumns(const Json* value, int bodyWidth) {
  const int columns = columnSetting(value).value_or(3);
  if (columns <= 0) return bodyWidth >= kTableSideWideBody ? 4 : 3;
  return std::min(columns, 6);
}

}  // namespace kestrio::self_service
