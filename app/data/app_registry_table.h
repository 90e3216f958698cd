#pragma once
// One row of the app registry: every app, tile, admin section, order-screen button
// and ticket label, named by its lower-case key. The rows live in app_registry_table.cpp.
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrio {

// Whether using a key needs authorisation. "absent" and "no" both let it through;
// the distinction is kept because the table records it.
enum class AppAccess : std::uint8_t { absent, no, yes };

struct AppRecord {
  std::string_view key;
  std::string_view name;  // empty: no name (callers fall back to the key)
  std::string_view kind;  // "button", "app", "text"; empty on rows that carry `id`
  std::string_view id;    // the row's own key, on the tender and channel rows at the end
  std::string_view desc;
  AppAccess isApp;
  std::string_view subs;  // space-separated keys of the sub-sections
  std::string_view icon;  // icon name, drawn by the tile widgets
  std::uint32_t color;    // 0xAARRGGBB
};

// All rows in registry order.
std::span<const AppRecord> appRegistryTable();

}  // namespace kestrio
