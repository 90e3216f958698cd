/*
 * Turns a coupon row and a customer's totals into the card to display, and builds the phone text
 * and message bodies. Coupon fields are read tolerantly, so a missing or null one becomes empty
 * text or a zero threshold instead of an error. The coupon's type decides whether a threshold
 * applies, and type and scope together decide whether the title is built from the item or taken
 * from the name. The functions keep no state and can be called in any order.
 */
#include "app/apps/vip/vip_rewards.h"

#include <cmath>

#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::vip {
namespace {

// Missing keys, nulls and rows that are not objects all give empty text, so callers need no checks
// of their own. Other kinds are written as JSON: the number 5 becomes "5".
QString vipRewardsText(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key)) return {};
  const Json& v = row.at(key);
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

}  // namespace

RedemptionCard redemptionCard(const Json& coupon, std::int64_t checkIns, std::int64_t points) {
  RedemptionCard card;
  const Json value = coupon.is_object() ? coupon.value("value", Json()) : Json();
  const double amount = safeFloat(value, 0.0);
  // The finite check comes before the cast because converting NaN or infinity to an integer is
  // undefined; those give 0. A value of 100.9 gives 100, so 100 points are enough.
  card.threshold = std::isfinite(amount) ? static_cast<std::int64_t>(std::trunc(amount)) : 0;
  const QString type = vipRewardsText(coupon, "type");
  if (type == QLatin1String("checkin")) {
    card.eligible = checkIns >= card.threshold;
    card.progress = QStringLiteral("%1 / %2 check-ins").arg(QString::number(checkIns), QString::number(card.threshold));
  } else if (type == QLatin1String("points")) {
    card.eligible = points >= card.threshold;
    card.progress = QStringLiteral("%1 / %2 points").arg(QString::number(points), QString::number(card.threshold));
  } else {
    // Any other type, even a missing one, has no threshold to meet, and `progress` stays unset.
    card.eligible = true;
  }
  const QString name = vipRewardsText(coupon, "name");
  card.title = name.isEmpty() ? QStringLiteral("Reward") : name;
  const Json data = coupon.is_object() ? coupon.value("data", Json()) : Json();
  const QString item = vipRewardsText(data, "item_name");
  // Only the three types below replace the title; a `checkin` or `points` coupon on an item keeps
  // its name. The amounts come from `amount`, not the truncated threshold, so 2.5 reads "$2.50"
  // and 12.5 percent rounds to "13%".
  if (vipRewardsText(coupon, "scope") == QLatin1String("item") && data.is_object() && data.contains("item_name")) {
    if (type == QLatin1String("free"))
      card.title = QStringLiteral("Free %1").arg(item);
    else if (type == QLatin1String("dollar"))
      card.title = QStringLiteral("$%1 off %2").arg(QString::fromStdString(fixedText(amount, 2)), item);
    else if (type == QLatin1String("percent"))
      card.title = QStringLiteral("%1% off %2").arg(QString::fromStdString(fixedText(std::round(amount), 0)), item);
  }
  card.icon = vipRewardsText(data, "icon").trimmed();
  return card;
}

QString _formatPhone(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  // Punctuation does not count, so "555-123-4567" is formatted. With eleven digits the caller's
  // text comes back untouched, not the stripped digits.
  if (digits.size() != 10) return text;
  return QStringLiteral("(%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6));
}

QString rewardsSmsBody(const QString& storeName, std::int64_t checkIns, std::int64_t points) {
  // One `arg` call with all three values fills the places in a single pass. Chained calls would
  // treat a "%1" inside the store name as a place to fill.
  return QStringLiteral("Hi! Your rewards at %1: %2 check-ins, %3 points. Keep visiting to earn more!")
      .arg(storeName, QString::number(checkIns), QString::number(points));
}

QString redemptionSmsBody(const QString& couponName, const QString& storeName, const QString& code) {
  // An empty name falls back to "Reward", the same word the card uses as its title.
  return QStringLiteral("You redeemed \"%1\" at %2! Your redemption code: %3. Show this code to claim your reward.")
      .arg(couponName.isEmpty() ? QStringLiteral("Reward") : couponName, storeName, code);
}

}  // namespace kestrio::vip
