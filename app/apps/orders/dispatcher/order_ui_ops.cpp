#include "app/apps/orders/dispatcher/order_ui_ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/utils/string_utils.h"

namespace kestrio {

const OrderUiOp* findOrderUiOp(std::string_view op) {
  for (const OrderUiOp& row : orderUiOps())
    if (row.op == op) return &row;
  return nullptr;
}

QString orderUiPermissionKey(std::string_view op) {
  if (op == "change_table") return QStringLiteral("tablex");
  if (op == "change_server") return QStringLiteral("serverx");
  // Both forms of the gift-card action sell a card, so both need its right.
  if (op == "gift_card") return QStringLiteral("giftcard");
  return QString::fromUtf8(op.data(), static_cast<qsizetype>(op.size()));
}

namespace order_ui_dispatcher {
namespace {

bool isDecimalInteger(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::int64_t> _asIndex(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!isDecimalInteger(text)) return std::nullopt;
    return parseInt64(text);
  }
  return std::nullopt;
}

std::int64_t _asInt(const Json& value) { return _asIndex(value).value_or(0); }

PositionCaps positionCapsOf(const std::vector<Json>& groups) {
  if (groups.empty()) return PositionCaps::zero();
  auto largest = [&](const char* key) {
    double best = 0;
    for (const Json& group : groups) {
      if (!group.is_object()) continue;
      auto it = group.find(key);
      if (it != group.end() && it->is_number()) best = std::max(best, it->get<double>());
    }
    return best;
  };
  return {largest("disc_cap_amount"), largest("disc_cap_percent"), largest("grat_cap_amount"),
          largest("grat_cap_percent")};
}

}  // namespace order_ui_dispatcher
}  // namespace kestrio
