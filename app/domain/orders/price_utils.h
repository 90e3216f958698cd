#pragma once
// The short price text under a menu item tile: one price, or the sizes' prices side by
// side; prices that read as zero are not shown.
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// None: show no price.
std::optional<std::string> priceSubtitleForItem(const Json& item,
                                                const std::optional<std::string>& serviceType = std::nullopt);
bool _isPriceZero(const std::string& price);

}  // namespace kestrio
