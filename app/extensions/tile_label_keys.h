#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace kestrio::tile_labels {

inline constexpr std::size_t kKeyCount = 428;
extern const std::array<std::string_view, kKeyCount> kKeys;

}  // namespace kestrio::tile_labels
