// The item section of a receipt: one ticket line with its tags, names in one or two
// languages, price column, void marks and modifier lines; and the small number and
// money rules the receipt layouts share.
#include <cmath>

#include "app/domain/receipts/receipt_rules.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/settings_values.h"
#include "app/utils/string_utils.h"

namespace kestrio {

using settings::member;
namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return std::round(v); }

// "GS ! n" for a size of 1 or 2, written inline (the width scale is not touched).
int clampSize(int size) { return std::clamp(size, 1, 2); }

QString fixed2(double v) { return QString::number(v, 'f', 2); }

// A number's value from a number or numeric text; none otherwise.
std::optional<double> numberOf(const Json& value) { return ReceiptPrinter::_numOrNull(value); }

// The second-language name: `lan2` when present (even empty), else `lan`; the primary
// name when that is empty.
QString secondName(const Json& entry, const QString& primary) {
  // An empty lan2 doesn't fall back to lan: once the key is present, lan is not looked at and the
  // primary name is used.
  const QString name = ReceiptPrinter::_s(entry.contains("lan2") ? entry.at("lan2") : member(entry, "lan"));
  return name.isEmpty() ? primary : name;
}

// A note line's or note modifier's name by its lines.
QString noteName(const Json& entry) {
  return ReceiptPrinter::_noteLines(receipt_rules::shownText(ReceiptPrinter::textOf(member(entry, "name"))));
}

// The rows of one item or modifier text: a note's further lines go under its first, the
// quantity and price with the first only.
QString textRows(const LineFormatter& f, const QString& left, const QString& text, const QString& right, bool voided,
                 bool overprint) {
  // Splitting always gives at least one part, even for empty text, so first() is valid and a
  // nameless item still prints its quantity and price.
  const QStringList parts = text.split(QLatin1Char('\n'));
  QString out = f.lineMaybeOverprint(left, parts.first(), right, voided, overprint);
  for (qsizetype i = 1; i < parts.size(); ++i)
    out += f.lineMaybeOverprint(QString(), parts[i], QString(), voided, overprint);
  return out;
}

}  // namespace

// Null becomes empty text here, so callers can test isEmpty() for a missing field.
QString ReceiptPrinter::_s(const Json& value) { return value.is_null() ? QString() : sanitizePrintable(textOf(value)); }

QString ReceiptPrinter::_noteLines(const QString& shown) {
  QStringList lines = shown.split(QLatin1Char('\n'));
  // Each line is cleaned by itself, which keeps the line breaks out of the cleaning; textRows
  // needs them later to split the note into rows.
  for (QString& line : lines) line = sanitizePrintable(line);
  return lines.join(QLatin1Char('\n'));
}

double ReceiptPrinter::_moneyNum(const Json& value) { return receipt_rules::moneyNum(value); }

QString ReceiptPrinter::_fmt(const QString& prefix, double amount) {
  // "$-1.00": the minus after the sign.
  return prefix + fixed2(amount);
}

// A missing count, or text that is no number, counts as 1. Whole numbers print bare, larger parts
// as decimals and parts below 1 as a fraction where one is close enough.
QString ReceiptPrinter::_fmtQty(const Json& count) {
  const QString text = count.is_null() ? QStringLiteral("1") : textOf(count);
  const double value = parseDouble(text.toStdString()).value_or(1);
  const double r = roundHalfAway(value);
  // The tolerance absorbs floating-point noise: 2.0004 prints as "2".
  if (std::abs(value - r) < 0.001) return QString::number(static_cast<long long>(r));
  if (value >= 1) {
    // 2.5 becomes "2.50" and then "2.5". 1.004 is too far from 1 for the test above, becomes
    // "1.00", loses its zeros and then the point, and prints "1".
    QString out = fixed2(value);
    while (out.endsWith(QLatin1Char('0'))) out.chop(1);
    if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    return out;
  }
  // The match is within 0.01, so 0.33 prints "1/3" and 0.66 prints "2/3". A value near none of
  // these, such as 0.4, prints as "0.40".
  static const std::pair<double, const char*> kFractions[] = {
      {0.5, "1/2"}, {0.333, "1/3"}, {0.667, "2/3"}, {0.25, "1/4"}, {0.75, "3/4"}, {0.2, "1/5"}, {0.167, "1/6"}};
  for (const auto& [fraction, label] : kFractions)
    if (std::abs(value - fraction) < 0.01) return QString::fromLatin1(label);
  return fixed2(value);
}

bool ReceiptPrinter::_isDeleteOrVoid(const QString& status) { return receipt_rules::isDeleteOrVoid(status); }

int ReceiptPrinter::_itemCount(const Json& details) { return receipt_rules::itemCount(details); }

QString ReceiptPrinter::_extraDollar(const Json& entry) { return receipt_rules::extraDollar(entry); }

QString ReceiptPrinter::_buildItemDiscountLabel(const Json& detail) { return receipt_rules::itemDiscountLabel(detail); }

double ReceiptPrinter::_modUnitPrice(const Json& mod) { return receipt_rules::modUnitPrice(mod); }

// Appends one detail to out, or nothing when it is not an object, is a hidden void or has a zero
// price it asks not to show. The rows come in one of three layouts: second language only, both
// languages, or the primary name alone.
void ReceiptPrinter::_buildDetailLines(QString& out, const Json& detail, const ReceiptConfig& config, int width) {
  if (!detail.is_object()) return;
  const bool bracket = _cfgBool(config, "count_bracket", false);
  QString qty = _fmtQty(member(detail, "count"));
  if (bracket) qty = QLatin1Char('(') + qty + QLatin1Char(')');

  const double unit = _moneyNum(member(detail, "unit_price"));
  QString price = fixed2(unit);
  // A zero price is blanked before the subtotal is considered, so such an item shows no subtotal
  // either. Otherwise a missing subtotal prints 0.00 and an unreadable one falls back to the unit
  // price.
  if (_cfgBool(config, "no_print_zero_items", false) && unit == 0) {
    price = QStringLiteral(" ");
  } else if (_cfgBool(config, "print_subtotal", false)) {
    const Json& sub = member(detail, "sub_total");
    price = fixed2(sub.is_null() ? 0 : numberOf(sub).value_or(unit));
  }
  const bool skipZero = member(detail, "no_zero_mod_print") == Json(true);
  // Returning here drops the item together with its modifiers, even those that have a price.
  // Further down the same flag hides only the zero-priced modifiers of a priced item.
  if (unit == 0 && skipZero) return;
  const bool voided = _isDeleteOrVoid(textOf(member(detail, "status")));
  if (voided && !_cfgBool(config, "print_void_item", false)) return;

  const bool note = textOf(member(detail, "kind")) == QLatin1String("NOTE");
  const QString name = note ? noteName(detail) : _s(member(detail, "name"));
  const QString lan2Name = secondName(detail, name);
  QString prefix;
  const QString seat = _s(member(detail, "seat"));
  if (!seat.isEmpty()) prefix += QStringLiteral("[seat: ") + seat + QLatin1Char(']');
  if (note) prefix += QStringLiteral("[Note] ");
  if (voided) prefix += QStringLiteral("[VOID] ");
  const QString itemCode = _s(member(detail, "item_code"));
  if (_cfgBool(config, "print_code", false) && !itemCode.isEmpty())
    prefix += _s(member(detail, "cat_code")) + itemCode + QLatin1Char('.');
  QString suffix;
  if (member(detail, "togo") == Json(true)) suffix += QStringLiteral("[togo]");
  suffix += _extraDollar(detail) + _buildItemDiscountLabel(detail);
  // Both languages get the same tags and discount label; only the name between them differs.
  const QString mainText = prefix + name + suffix;
  const QString secondText = prefix + lan2Name + suffix;

  // Tested after the zero-price and void returns, so those can still suppress a separator.
  if (textOf(member(detail, "kind")) == QLatin1String("SEPARATOR")) {
    out += hr(width) + QLatin1Char('\n');
    return;
  }
  const bool overprint = _cfgBool(config, "void_overprint", false);
  // A blank always stands between the count and the name: a part ("1/3") is wider than
  // the usual column.
  const LineFormatter f = lineFormatter(std::max(3, printWidth(qty) + 1), 8, width,
                                        std::clamp(_cfgInt(config, "item_indent", 0), 0, 8));
  auto row = [&](const QString& left, const QString& text, const QString& right) {
    out += textRows(f, left, text, right, voided, overprint);
  };
  const int lan2Size = clampSize(_cfgInt(config, "lan2_size", 1));
  const int itemSize = clampSize(_cfgInt(config, "item_size", 1));
  const bool lineSeparator = member(detail, "separator") == Json(true);

  // secondName falls back to the primary name, so the second name is empty only when both are; the
  // item then goes on to the other layouts.
  if (_cfgBool(config, "lan2_only", false) && !lan2Name.isEmpty()) {
    if (lan2Size == 2) out += sizeCommand(2);
    row(qty, secondText, price);
    _buildMods(out, detail, config, width, skipZero, true, true);
    // _buildMods leaves the item size behind, but only if it printed a modifier. Without any, this
    // line is what ends the double size.
    if (lan2Size == 2) out += sizeCommand(itemSize);
    if (_cfgBool(config, "separator", false) && lineSeparator) out += hr(width) + QLatin1Char('\n');
    return;
  }
  if (_cfgBool(config, "dual_lan", false)) {
    const bool top = _cfgBool(config, "lan2_top", false);
    if (top && lan2Size == 2) out += sizeCommand(2);
    row(qty, top ? secondText : mainText, price);
    // The modifiers follow the language of the row above them: second names when that language is
    // on top, else the primary ones.
    _buildMods(out, detail, config, width, skipZero, true, top);
    if (top && lan2Size == 2) out += sizeCommand(itemSize);
    // Equal names print once. The second round of modifiers is skipped with the name, even where a
    // modifier has a second name of its own.
    if (lan2Name != name) {
      if (!top && lan2Size == 2) out += sizeCommand(2);
      // Quantity and price stand on the first row only, and the modifiers below get withPrice =
      // false, so no amount appears twice.
      row(QString(), top ? mainText : secondText, QString());
      _buildMods(out, detail, config, width, skipZero, false, !top);
      if (!top && lan2Size == 2) out += sizeCommand(itemSize);
    }
    // Dual-language tickets rule off lines unless the store switched rules off.
    const bool rules = !config.contains("separator") || _cfgBool(config, "separator", false);
    if (lineSeparator && rules) out += hr(width) + QLatin1Char('\n');
    return;
  }
  row(qty, mainText, price);
  _buildMods(out, detail, config, width, skipZero, true, false);
  if (_cfgBool(config, "separator", false) && lineSeparator) out += hr(width) + QLatin1Char('\n');
}

void ReceiptPrinter::_buildMods(QString& out, const Json& detail, const ReceiptConfig& config, int width, bool skipZero,
                                bool withPrice, bool lan2) {
  const Json& mods = member(detail, "mods");
  // A non-empty mods array wins; an empty or missing one falls back to subs, and the two are never
  // mixed.
  const bool useMods = mods.is_array() && !mods.empty();
  const Json& list = useMods ? mods : member(detail, "subs");
  if (!list.is_array()) return;
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    // An element of mods may wrap the modifier in "node"; one without it is the modifier itself.
    // Elements of subs are taken as they are.
    const Json& entry = useMods && member(element, "node").is_object() ? element.at("node") : element;
    _buildSingleModLine(out, entry, config, width, skipZero, withPrice, lan2);
  }
}

void ReceiptPrinter::_buildSingleModLine(QString& out, const Json& mod, const ReceiptConfig& config, int width,
                                         bool skipZero, bool withPrice, bool lan2) {
  const bool voided = _isDeleteOrVoid(textOf(member(mod, "status")));
  if (voided && !_cfgBool(config, "print_void_item", false)) return;
  const double price = _modUnitPrice(mod);
  if (price == 0 && skipZero) return;
  const bool note = textOf(member(mod, "kind")) == QLatin1String("NOTE");
  const QString primary = note ? noteName(mod) : _s(member(mod, "name"));
  const QString name = lan2 ? secondName(mod, primary) : primary;
  QString text;
  if (note) text += QStringLiteral("[Note] ");
  if (voided) text += QStringLiteral("[VOID] ");
  text += name + _extraDollar(mod);

  const Json& countValue = member(mod, "count");
  // A missing count is 1 and an unreadable one 0. Neither is above 1, so both leave the quantity
  // column blank, as does a part such as 0.5.
  const double count = countValue.is_null() ? 1 : numberOf(countValue).value_or(0);
  QString qty = QStringLiteral(" ");
  if (count > 1) {
    qty = _fmtQty(countValue);
    if (_cfgBool(config, "count_bracket", false)) qty = QLatin1Char('(') + qty + QLatin1Char(')');
  }
  QString priceText = QStringLiteral(" ");
  // Modifier prices print unless switched off. Zero and negative ones stay blank, and the subtotal
  // replaces the price only where a price would show.
  if (_cfgBool(config, "print_mod_price", true) && withPrice && price > 0) {
    priceText = fixed2(price);
    if (_cfgBool(config, "print_subtotal", false)) {
      const Json& sub = member(mod, "sub_total");
      priceText = fixed2(sub.is_null() ? 0 : numberOf(sub).value_or(price));
    }
  }
  const int m = clampSize(_cfgInt(config, "item_size", 1));
  const int n = clampSize(_cfgInt(config, lan2 ? "mod_item_size2" : "mod_item_size", 1));
  // Columns line up with the item's at the printed size; a modifier larger than its
  // item gets the width of its size and no quantity or price column.
  const int k = m / n;
  // The width counts characters at the item's size. With 42, a normal modifier under a double-size
  // item has 84 and columns of 6 and 16, which cover the same paper as the item's 3 and 8; a
  // double-size one under a normal item has 21.
  const int modWidth = m == n ? width : width * m / n;
  const LineFormatter f =
      lineFormatter(3 * k, 8 * k, modWidth, std::clamp(_cfgInt(config, "mod_item_indent", 2), 0, 8));
  out += sizeCommand(n);
  // When k is 0 both side columns have no width, so quantity and price are passed as empty text.
  out += textRows(f, k > 0 ? qty : QString(), text, k > 0 ? priceText : QString(), voided,
                  _cfgBool(config, "void_overprint", false));
  // Back to the item size, not to normal: the items after this one keep their size.
  out += sizeCommand(m);
}

}  // namespace kestrio
