#pragma once
// The measures of the kiosk and tableside screens: the cover card by size class and
// the menu grid's column count from the settings.
#include "app/apps/kiosk/order/self_service_rules.h"
#include "kestrio/json.h"

namespace kestrio::self_service {

enum class CoverSize { large, regular, compact, wide, shortHeight };

// Text sizes in pixels, of the display, headline and title steps.
struct CoverMetrics {
  CoverSize size;
  int symbol, gap, padTopBottom, padSides, buttonPadSides, buttonPadTopBottom, buttonSymbol;
  int welcomePx, namePx, buttonPx;
  int cardMaxWidth, cardRadius, cardBorder;
};

// The class of the area below the cover's top bar. Kiosk: large above 1000 high, else
// compact below 600 wide. Tableside: short below 500 high, else wide above 800 wide.
CoverSize coverSizeClass(SelfServiceApp app, int width, int height);
CoverMetrics coverMetrics(SelfServiceApp app, int width, int height);

// A column setting: a number's integer part, else its text as a whole number; none
// when missing or unreadable.
std::optional<int> columnSetting(const Json* value);
// Kiosk: default 2, held within 1 to 6.
int kioskGridColumns(const Json* value);
// Tableside: default 3; 0 or less gives 4 from a 900-wide body and 3 below; at most 6.
int tableSideGridColumns(const Json* value, int bodyWidth);
inline constexpr int kTableSideWideBody = 900;

}  // namespace kestrio::self_service
