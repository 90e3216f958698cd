#include "host/terminal_bridge/form/form_conversions.h"

#include <array>

namespace POSLinkForm {

std::int32_t hardKeyCode(std::string_view text) {
  static constexpr std::array<std::string_view, 13> kKeys = {"KEY0",     "KEY1",      "KEY2",    "KEY3", "KEY4",
                                                             "KEY5",     "KEY6",      "KEY7",    "KEY8", "KEY9",
                                                             "KEYCLEAR", "KEYCANCEL", "KEYENTER"};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (text == kKeys[i]) return static_cast<std::int32_t>(i) + 1;
  }
  return 0;
}

std::optional<kestrio::terminal::PropertyValue> hardKeyCodesToLibrary(
    const std::optional<std::vector<std::optional<std::string>>>& keys) {
  if (!keys) return std::nullopt;
  kestrio::terminal::IntegerArray codes;
  codes.reserve(keys->size());
  for (const std::optional<std::string>& key : *keys) {
    if (key) codes.push_back(hardKeyCode(*key));
  }
  return kestrio::terminal::PropertyValue(std::move(codes));
}

}  // namespace POSLinkForm
