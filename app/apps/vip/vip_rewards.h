#pragma once
// What the VIP page shows and texts, from the rewards it holds: the redemption card's
// threshold, eligibility, progress and title, the phone as shown and the texts' bodies.
#include <QString>
#include <cstdint>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::vip {

struct RedemptionCard {
  std::int64_t threshold = 0;  // the coupon's value, truncated
  bool eligible = false;
  std::optional<QString> progress;  // "3 / 5 check-ins"; none for a discount kind
  QString title;
  QString icon;  // the picture's address; empty: the offer tag
};

// `coupon`: a coupon_tb row.
RedemptionCard redemptionCard(const Json& coupon, std::int64_t checkIns, std::int64_t points);

// Ten digits as "(555) 123-4567"; any other count of digits: the text as it is.
QString _formatPhone(const QString& text);

QString rewardsSmsBody(const QString& storeName, std::int64_t checkIns, std::int64_t points);
QString redemptionSmsBody(const QString& couponName, const QString& storeName, const QString& code);

}  // namespace kestrio::vip
