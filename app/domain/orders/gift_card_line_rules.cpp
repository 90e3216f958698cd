/*
 * Carries a gift card from key presses to an order line. appendAmountKey and appendCardKey grow
 * the typed texts, amountOf turns the amount text into a number or refuses it, and giftCardLine
 * builds the line. giftCardLine checks neither number nor amount, so amountOf and holdsCard have
 * to be asked before it.
 */
#include "app/domain/orders/gift_card_line_rules.h"

#include "app/domain/orders/ticket_json_read.h"
#include "app/domain/orders/ticket_parts.h"

namespace kestrio::gift_card_rules {
namespace {

using ticket_read::at;
using ticket_read::textOf;

// The kind is compared without regard to case, the card number as exact text.
bool giftCardLineRulesTicketHolds(const Json& ticket, const std::string& number) {
  const Json& lines = at(at(ticket, "data"), "details");
  if (!lines.is_array()) return false;
  // A voided line sells nothing, so its card is free for another line.
  for (const Json& line : lines)
    if (QString::fromStdString(textOf(at(line, "kind"))).toUpper() == QLatin1String("GIFTCARD") &&
        textOf(at(line, "gc_card_number")) == number && !isVoidStatus(lineStatus(line)))
      return true;
  return false;
}

}  // namespace

QString appendAmountKey(const QString& text, const QString& key) {
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  // Handled before the length limits, so a point is still accepted after seven whole digits.
  if (key == QLatin1String(".")) return point >= 0 ? text : text + key;
  // Counts the digits behind the point: "12.50" has 5 - 2 - 1 = 2, so another digit is ignored.
  if (point >= 0 && text.size() - point - 1 >= 2) return text;
  // Held to 9,999,999.99 like the pay panel's pads: a stuck key must not sell a card
  // worth more than any till takes in.
  if (point < 0 && text.size() >= kMaxAmountWholeDigits) return text;
  return text + key;
}

QString appendCardKey(const QString& text, const QString& key) {
  return key == QLatin1String(".") ? text : text + key;
}

std::optional<double> amountOf(const QString& text) {
  bool ok = false;
  const double amount = text.trimmed().toDouble(&ok);
  // Written as !(amount > 0) so that a NaN is refused too; amount <= 0 would let it through.
  if (!ok || !(amount > 0) || amount > kMaxAmount) return std::nullopt;
  return amount;
}

// The id is built from `micros` alone, so two lines need different values to have different ids.
Json giftCardLine(const std::string& cardNumber, double amount, bool reload, std::int64_t micros) {
  const std::string name = "GC-" + cardNumber + (reload ? " Reload" : " New");
  return Json{{"id", "giftcard-" + std::to_string(micros)},
              {"kind", "GIFTCARD"},
              {"name", name},
              {"lan", name},
              {"count", 1},
              {"qty", 1},
              {"unit_price", amount},
              {"price", amount},
              {"tax", 0},
              {"mods", Json::array()},
              {"gc_card_number", cardNumber},
              {"gc_amount", amount},
              {"gc_is_reload", reload},
              {"gc_fulfilled", false}};
}

bool sellsGiftCard(const Json& menuItem) {
  if (!menuItem.is_object()) return false;
  // Any flag other than the boolean true leaves the decision to the name.
  if (auto flag = menuItem.find("giftcard"); flag != menuItem.end() && *flag == Json(true)) return true;
  auto name = menuItem.find("name");
  if (name == menuItem.end() || !name->is_string()) return false;
  QString letters;
  for (const QChar c : QString::fromStdString(name->get<std::string>()))
    if (!c.isSpace() && c != u'-' && c != u'_') letters += c.toLower();
  // With spaces, hyphens and underscores dropped, "Gift-Card" matches, but "Gift Cards" does not,
  // as the whole name must be equal.
  return letters == QLatin1String("giftcard");
}

bool holdsCard(const Json& order, const std::string& cardNumber) {
  return anyTicket(order, [&cardNumber](const Json& ticket) { return giftCardLineRulesTicketHolds(ticket, cardNumber); });
}

}  // namespace kestrio::gift_card_rules
