#pragma once
// One tile of the store home or the admin home, drawn from the app registry. The label
// is not kept: screens take it from the localised tile labels by key.
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrio {

struct StoreTile {
  QString key;                         // lower case
  QString icon;                        // icon name
  std::optional<std::uint32_t> color;  // 0xAARRGGBB

  bool operator==(const StoreTile&) const = default;
};

}  // namespace kestrio
