/*
 * Turns an order held as JSON into printer text for one kitchen station and sends it. print picks
 * the layout from the station's "template": one ticket for the whole order, tickets or labels cut
 * per unit and sent one after another, or a hand-over to a separate TSPL label printer. The text
 * builders return strings with size and bold commands mixed in, so a builder that changes either
 * has to put it back before the next piece is appended. Widths follow the size in force: double
 * size leaves half the columns. Settings go through lenient readers, so a missing key gives a
 * default and does not stop the ticket.
 */
#include "app/services/kitchen/kitchen_printer.h"

#include "app/utils/money.h"
#include "app/utils/json_text.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/ticket_number.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/services/kitchen/kitchen_station.h"
#include "app/services/printing/tspl_label_printer.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {



QString printable(const Json& value) { return sanitizePrintable(jsonText(value)); }

bool isNote(const Json& entry) { return jsonText(jsonField(entry, "kind")) == "NOTE"; }

// A guest's note keeps the lines it was typed in: each line is printable by itself and
// the line feeds between them stay, so the ticket prints them as separate lines.
QString printableLines(const Json& value) {
  // Split before cleaning, so the line feeds themselves never go through sanitizePrintable and can
  // be put back by the join.
  QStringList lines = jsonText(value).split(QLatin1Char('\n'));
  for (QString& l : lines) l = sanitizePrintable(l);
  return lines.join(QLatin1Char('\n'));
}

// An entry's text of `key`: a note's by its lines, anything else on one line.
QString printableOf(const Json& entry, const char* key) {
  return isNote(entry) ? printableLines(jsonField(entry, key)) : printable(jsonField(entry, key));
}

// A guest's own text as stored, but no control character can reach the printer as a
// command: each shows "?". Letters of any script stay (a "José" is not a "Jos?").
QString withoutControls(const Json& value) {
  QString text = jsonText(value);
  // The ranges are the controls below 0x20, DEL, and 0x80 to 0x9F. ESC (0x1B) and GS (0x1D), which
  // open printer commands, fall in the first, and so does a line feed, so the result stays on one
  // line.
  for (QChar& c : text)
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) c = QLatin1Char('?');
  return text;
}

// A price as the money text ("18.50"), however it was stored (a size's price is a
// number, 18.5); a text that is no amount prints as it is.
QString kitchenPriceText(const Json& value) {
  if (value.is_number()) return QString::fromStdString(moneyText(value.get<double>()));
  const QString text = jsonText(value);
  bool ok = false;
  const double amount = text.trimmed().toDouble(&ok);
  // An empty text does not parse either and comes back empty, so a line stored with an empty price
  // prints no "0.00".
  return ok ? QString::fromStdString(moneyText(amount)) : text;
}

// Upper-cased because the sets of void statuses are compared in capitals: a line stored as "void"
// must match too.
QString upperStatus(const Json& entry) { return jsonText(jsonField(entry, "status")).toUpper(); }

// "+$<extra_dollar>" when it reads as a number other than 0.
QString extraSuffix(const Json& entry) {
  const QString text = jsonText(jsonField(entry, "extra_dollar"));
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // The number only decides whether anything prints; what prints is the text as stored. "1.5"
  // gives "+$1.5", while "0.00" and "free" give nothing.
  return ok && v != 0 ? QStringLiteral("+$") + text : QString();
}

// The second-language name: `lan2` when the entry holds one (an empty text included),
// else `lan`; the name when that is empty.
QString secondName(const Json& entry) {
  const Json& lan2 = jsonField(entry, "lan2");
  QString second = !lan2.is_null() ? printableOf(entry, "lan2") : printableOf(entry, "lan");
  // With this fallback the result is empty only when the name is empty too. printADetailItemCut
  // also relies on it: a second name equal to the name means there is no other language to print.
  return second.isEmpty() ? printableOf(entry, "name") : second;
}

// The cast drops the fraction before the bounds apply, so 2.9 counts as 2.
int clampInt(double v, int lo, int hi) { return std::clamp(static_cast<int>(v), lo, hi); }

// Tells whether the whole order is void, by its status or by a `voided` field that is the boolean
// true; a text "true" does not match. A ticket that only takes some lines back is found by
// takesLinesBack instead.
bool isVoidOrder(const Json& order) {
  const QString status = jsonText(jsonField(order, "status"));
  return status == "VOID" || status == "TO_VOID" || status == "VOIDED" || jsonField(order, "voided") == true;
}

// Expects the status in upper case already. _isDeleteOrVoid holds the same four words, so a new
// status has to go into both, or the ticket's heading and its lines would disagree.
bool voidStatus(const QString& upper) {
  return upper == "VOID" || upper == "DELETE" || upper == "TO_VOID" || upper == "TO_DELETE";
}

// A ticket that takes lines back: every item line on it is being voided.
bool takesLinesBack(const Json& order) {
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array()) return false;
  // Set once a real item line has been seen. Without it a ticket of nothing but notes and
  // separators, or with no lines, would pass as a void.
  bool any = false;
  for (const Json& line : details) {
    const QString kind = jsonText(jsonField(line, "kind")).toUpper();
    if (kind == "SEPARATOR" || kind == "NOTE") continue;
    // One line that is still wanted is enough to make this an ordinary ticket, even when others on
    // it are voided.
    if (!voidStatus(jsonText(jsonField(line, "status")).toUpper())) return false;
    any = true;
  }
  return any;
}

}  // namespace

KitchenPrinter::KitchenPrinter(PrinterOptions options) : PrinterBase(std::move(options)) {}

// ---- readers

QString KitchenPrinter::_getStr(const Json& map, const std::vector<std::string>& path) {
  // Walks down by pointer, so nothing is copied on the way. A missing key, or a step into
  // something that is not an object, gives an empty text; an empty path gives the text of `map`
  // itself.
  const Json* at = &map;
  for (const std::string& key : path) {
    if (!at->is_object()) return {};
    auto it = at->find(key);
    if (it == at->end()) return {};
    at = &*it;
  }
  return jsonText(*at);
}

// The fallback is for a missing key only. A key that is there but holds anything other than a
// boolean reads as false, even where the fallback is true.
bool KitchenPrinter::_getBool(const Json& map, const std::string& key, bool fallback) {
  // The key is checked first because the lookup below is on a const object, where indexing by a
  // missing key is not allowed.
  if (!map.is_object() || !map.contains(key)) return fallback;
  const Json& v = map[key];
  return v.is_boolean() && v.get<bool>();
}

// Takes a number or a text that reads as one (" 2 " gives 2). Anything else gives 0, which is why
// callers treat 0 or less as "not set".
double KitchenPrinter::_getNum(const Json& map, const std::string& key) {
  const Json& v = jsonField(map, key);
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed().toDouble();
  return 0;
}

Json KitchenPrinter::_getMap(const Json& map, const std::vector<std::string>& path) {
  const Json* at = &map;
  for (const std::string& key : path) {
    at = &jsonField(*at, key);
  }
  // Whatever else the path ends in, the caller gets an object, so it can look up keys in the
  // result without testing it first. The result is a copy.
  return at->is_object() ? *at : Json::object();
}

// Reads a text size. Missing, 0 or negative gives the fallback, 1 stays 1, and 2 or more gives 2.
// Callers divide the column count by the result, so a fallback must be 1 or 2 as well, never 0.
int KitchenPrinter::_cfgScale(const KitchenConfig& config, const std::string& key, int fallback) {
  const int n = static_cast<int>(_getNum(config, key));
  if (n <= 0) return fallback;
  return n == 1 ? 1 : 2;
}

// Adds up the whole part of the lines' counts, voided lines included. It is the second number in
// the "2/5" of cut tickets and labels.
int KitchenPrinter::_itemCount(const Json& order) {
  int total = 0;
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array()) return 0;
  for (const Json& line : details) total += static_cast<int>(_getNum(line, "count"));
  return total;
}

bool KitchenPrinter::_isDeleteOrVoid(const QString& s) {
  return s == "VOID" || s == "DELETE" || s == "TO_VOID" || s == "TO_DELETE";
}

// Builds the ESC/POS command GS ! n. Size 1 gives n = 0, normal; size 2 gives 17 (0x11), which
// doubles both width and height. As a character then takes two columns, text after it must be laid
// out for columns() / size.
QString KitchenPrinter::_fCmd(int size) {
  const int n = (std::clamp(size, 1, 2) - 1) * 17;
  return QString(QChar(29)) + QChar(33) + QChar(n);
}

// Drops the decimals only when both are zero: 2 gives "2", 1.5 gives "1.50".
QString KitchenPrinter::_trimZeros(double number) {
  QString text = QString::number(number, 'f', 2);
  if (text.endsWith(QLatin1String(".00"))) text.chop(3);
  return text;
}

QString KitchenPrinter::_seatStr(const Json& line) {
  const QString seat = jsonText(jsonField(line, "seat"));
  return seat.isEmpty() ? QString() : "[seat: " + seat + "]";
}

// Category code and item code run together and end in a dot: "A" and "12" give "A12.". A category
// code alone prints nothing.
QString KitchenPrinter::_codeStr(const Json& line, const KitchenConfig& config) {
  const QString code = jsonText(jsonField(line, "item_code"));
  if (!_getBool(config, "print_code", false) || code.isEmpty()) return {};
  return jsonText(jsonField(line, "cat_code")) + code + ".";
}

// Brings two stored shapes to one list: `mods`, whose entries may wrap the modifier in a `node`,
// and `subs`, whose entries are the modifiers. `subs` is read only when `mods` is not an array, so
// an empty `mods` means no modifiers. Entries that are not objects are left out.
Json KitchenPrinter::_getModsAsNodes(const Json& line) {
  Json out = Json::array();
  const Json& mods = jsonField(line, "mods");
  const Json& list = mods.is_array() ? mods : jsonField(line, "subs");
  if (!list.is_array()) return out;
  for (const Json& m : list) {
    if (!m.is_object()) continue;
    const Json& node = jsonField(m, "node");
    out.push_back(mods.is_array() && node.is_object() ? node : m);
  }
  return out;
}

// The nested price wins when it reads as a number; otherwise the flat `unit_price` is used. With
// neither the result is 0, which the label takes as "no price to show".
double KitchenPrinter::_modUnitPrice(const Json& mod) {
  const Json& price = jsonField(jsonField(jsonField(mod, "prices"), "unit_price"), "price");
  if (!price.is_null()) {
    bool ok = false;
    const double v = jsonText(price).trimmed().toDouble(&ok);
    if (ok) return v;
  }
  return _getNum(mod, "unit_price");
}

// ---- line builders

QString KitchenPrinter::_lmr(const QString& left, const QString& text, const QString& right, int width) {
  // Up to 24 columns the side columns shrink from 4 and 8 to 2 and 6. A 48-column ticket at double
  // size has 24 left, of which the text then gets 16 instead of 12.
  const bool wide = width > 24;
  LineFormatter f = lineFormatter(wide ? 4 : 2, wide ? 8 : 6, width, 0);
  QString out;
  for (const QString& line : f.wrapLines(left, text, right)) out += line + "\n";
  return out;
}

QString KitchenPrinter::_hrLines(const KitchenConfig& config, int width) const {
  // One rule when not set, at most three. There is no line feed after the last one, so the caller
  // adds it.
  const int n = clampInt(_getNum(config, "sep_width") <= 0 ? 1 : _getNum(config, "sep_width"), 1, 3);
  QStringList rules;
  for (int i = 0; i < n; ++i) rules << hr(width);
  return rules.join("\n");
}

QString KitchenPrinter::_printMargin(const KitchenConfig& config, const char* key) const {
  bool ok = false;
  const int n = jsonText(jsonField(config, key)).toInt(&ok);
  // Bounded as the receipt's bottom margin is: a mistyped margin must not feed a roll of
  // paper on every ticket.
  return ok && n > 0 ? QString(std::min(n, 20), QLatin1Char('\n')) : QString();
}

// "lan2_only" wins over "dual_lan", and an empty second text always gives the main one, so a
// missing translation leaves no blank line. With both languages the second comes first; when the
// two are equal the text prints once.
QString KitchenPrinter::chooseLanguage(const QString& main, const QString& second, const KitchenConfig& config) const {
  if (_getBool(config, "lan2_only", false) && !second.isEmpty()) return second;
  if (_getBool(config, "dual_lan", false) && !second.isEmpty()) return second == main ? second : second + " " + main;
  return main;
}

QString KitchenPrinter::_printKindAndNumber(const Json& order, const KitchenConfig& config, int size) {
  const QString kind = jsonText(jsonField(order, "kind"));
  QString number = jsonText(jsonField(order, "daily_seq"));
  if (number.isEmpty()) number = jsonText(jsonField(order, "seq"));
  // Not numbered by the backend yet: the station's own number, as the guest was told.
  const std::optional<std::string> local = localNumberShown(order);
  if (local) number = QString::fromStdString(*local);
  // Leaves before any size command is written, so an order with neither kind nor number adds
  // nothing to the ticket.
  if (kind.isEmpty() && number.isEmpty()) return {};
  const auto known = getOrderKind(kind.toStdString());
  QString lan2Code = jsonText(jsonField(config, "lan2_code"));
  // _printPayStatus uses the same default; change both together, or the heading and the pay status
  // could come out in different languages.
  if (lan2Code.isEmpty()) lan2Code = QStringLiteral("zh");
  // A kind that is not in the table prints in capitals as stored. It has no second-language label,
  // so chooseLanguage falls back to this one.
  const QString main =
      known ? tileLabel(l10n::AppLocalizations(l10n::AppLanguage::en), QString::fromStdString(known->key))
            : kind.toUpper();
  const QString second =
      known ? tileLabel(l10n::localizationsForCode(lan2Code), QString::fromStdString(known->key)) : QString();
  QString text = chooseLanguage(main, second, config);
  QString out = _fCmd(size);
  const int width = columns() / size;
  // On 48 columns at size 2 the width is 24. A 10-wide kind with a 14-wide number needs 26, so the
  // number moves to its own line, where "#" and 14 still fit at the large size. A 24-wide number
  // would need 25 and drops to the normal size, centred over all 48.
  if (local && printWidth((text + " #" + number).trimmed()) > width) {
    // A station's number is longer than a daily one: on a line of its own, not cut off,
    // at the normal size when the large one has no room for it.
    const QString numberLine = "#" + number;
    out += boldOn() + center(text.trimmed(), width) + "\n";
    if (printWidth(numberLine) <= width)
      out += center(numberLine, width) + "\n";
    else
      out += _fCmd(1) + center(numberLine, columns()) + "\n";
  } else {
    if (!number.isEmpty()) text += " #" + number;
    out += boldOn() + center(text.trimmed(), width) + "\n";
  }
  out += boldOff();
  out += fontNormal();
  return out;
}

QString KitchenPrinter::_printPayStatus(const Json& order, const KitchenConfig& config, int size) {
  if (!_getBool(config, "print_pay_status", false)) return {};
  QString text;
  if (isVoidOrder(order)) {
    text = QStringLiteral("** VOID **");
  } else {
    // Only an explicit true counts as unpaid; an order that does not carry this fact shows the
    // paid text.
    const bool unpaid = jsonField(jsonField(order, "facts"), "unpaid") == true;
    const QString key = unpaid ? QStringLiteral("recall_unpaid") : QStringLiteral("recall_paid");
    QString lan2Code = jsonText(jsonField(config, "lan2_code"));
    if (lan2Code.isEmpty()) lan2Code = QStringLiteral("zh");
    text = chooseLanguage(l10n::AppLocalizations(l10n::AppLanguage::en).text(key),
                          l10n::localizationsForCode(lan2Code).text(key), config);
  }
  QString out = _fCmd(size);
  out += boldOn() + center(text, columns() / size) + "\n";
  out += boldOff();
  out += fontNormal();
  return out;
}

// Covers both cases: the whole order is void, or each item line on this ticket is being taken
// back. Any other ticket gets an empty text.
QString KitchenPrinter::_printVoidStatus(const Json& order) {
  if (!isVoidOrder(order) && !takesLinesBack(order)) return {};
  QString out = fontHeader();
  out += boldOn() + center(QStringLiteral("** VOID **"), columns()) + "\n";
  out += boldOff();
  out += fontNormal();
  return out;
}

QString KitchenPrinter::_printGuest(const Json& order, const KitchenConfig& config) const {
  const QString guest = jsonText(jsonField(order, "guest"));
  if (!_getBool(config, "print_guest", false) || guest.isEmpty()) return {};
  return "Guest: " + guest + "\n";
}

QString KitchenPrinter::_tableName(const Json& order) {
  const QString table = jsonText(jsonField(order, "table_name"));
  if (!table.isEmpty()) return table;
  // A guest's table order carries the table's name where the station took it in.
  return _getStr(order, {"data", "order", "table"});
}

QString KitchenPrinter::_serviceTimeText(const Json& order) {
  // A whole number is milliseconds since 1970 and is shown in the station's own time zone, unlike
  // the written forms below, whose digits stay as they are.
  const Json& at = jsonField(order, "service_time");
  if (at.is_number_integer())
    return QDateTime::fromMSecsSinceEpoch(at.get<qint64>()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QString text = jsonText(at);
  // Written by a browser or the backend ("2026-12-27T17:14:27.603"): the counter's own
  // form, as written, not converted.
  if (text.contains(u'T')) {
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Only the date and the clock digits are carried over, so a trailing "Z" or offset moves
    // nothing: "2026-12-27T17:14:27Z" prints "2026-12-27 17:14:27". A text that does not parse
    // falls through and prints unchanged.
    if (when.isValid()) return QDateTime(when.date(), when.time()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  return text;
}

QString KitchenPrinter::_printTable(const Json& order) {
  const QString table = _tableName(order);
  if (table.isEmpty()) return {};
  QString out = fontHeader();
  out += boldOn() + center(table, columns()) + "\n";
  out += boldOff();
  out += fontNormal();
  return out;
}

QString KitchenPrinter::_printCustInfo(const Json& order, const KitchenConfig& config) {
  if (!_getBool(config, "print_cust", true)) return {};
  const Json& customer = jsonField(jsonField(order, "data"), "customer");
  // Guests type these texts: none may carry a printer command.
  auto get = [&customer](const char* key) { return withoutControls(jsonField(customer, key)).trimmed(); };
  const int w = columns();
  QString out;
  // Centres over half the columns at double size and returns to normal straight after, so the
  // address lines that follow, which have no size setting, are centred over the full width.
  auto sized = [&](const QString& text, int size) {
    if (size == 2) out += _fCmd(2);
    out += center(text, w / size) + "\n";
    if (size == 2) out += fontNormal();
  };
  if (!get("name").isEmpty()) sized(get("name"), _cfgScale(config, "cust_name_size", 1));
  if (_getBool(config, "print_phone", true) && !get("phone").isEmpty())
    sized(formatPhoneNumber(get("phone")), _cfgScale(config, "phone_size", 1));
  for (const char* key : {"addr1", "addr2"})
    if (!get(key).isEmpty()) out += center(get(key), w) + "\n";
  // The comma goes between the city and the state with zip only when both sides are there. A
  // missing part leaves no stray comma, and with none of them no line is printed.
  QStringList last;
  if (!get("city").isEmpty()) last << get("city");
  const QString stateZip = (get("state") + " " + get("zip")).trimmed();
  if (!stateZip.isEmpty()) last << stateZip;
  if (!last.isEmpty()) out += center(last.join(", "), w) + "\n";
  return out;
}

QString KitchenPrinter::_printOnlineTime(const Json& order, const KitchenConfig& config) {
  if (!_getBool(config, "print_online_time", false)) return {};
  // Kept to 1 or 2, since the column count is divided by it further down.
  const int s = clampInt(_getNum(config, "online_time_size") <= 0 ? 1 : _getNum(config, "online_time_size"), 1, 2);
  const QString kind = jsonText(jsonField(order, "service_kind")).toUpper();
  if (!namesServiceTime(kind.toStdString(), jsonText(jsonField(order, "kind")).toStdString())) return {};
  QString out;
  if (s == 2) out += _fCmd(2);
  QString text;
  if (kind == "ASAP") {
    text = QStringLiteral("ASAP");
  } else {
    const Json& at = jsonField(order, "service_time");
    QDateTime when;
    if (at.is_number_integer()) {
      when = QDateTime::fromMSecsSinceEpoch(at.get<qint64>());
    } else {
      when = QDateTime::fromString(jsonText(at), Qt::ISODateWithMs);
      if (when.isValid()) when = QDateTime(when.date(), when.time());  // as written, not converted
    }
    // A time that cannot be read still prints "Scheduled", so the kitchen sees that the order is
    // not for right now.
    text = when.isValid() ? "Scheduled: " + when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("Scheduled");
  }
  out += center(text, columns() / s) + "\n";
  if (s == 2) out += fontNormal();
  return out;
}

QString KitchenPrinter::_printTimeServerPrinter(const Json& order, const KitchenConfig& config, int size) {
  QStringList parts;
  // A ticket that takes lines back is of the void's time, not of the order's.
  const Json& voidAt = jsonField(order, kKitchenVoidTimeKey);
  // Both conditions are needed: a void time left on an order whose lines are still wanted must not
  // replace the order's own time.
  const bool byVoid = !jsonText(voidAt).isEmpty() && (isVoidOrder(order) || takesLinesBack(order));
  // The void time is wrapped as a `service_time`, so it goes through the same formatting and
  // accepts the same stored forms.
  const QString time = byVoid ? _serviceTimeText(Json{{"service_time", voidAt}}) : _serviceTimeText(order);
  for (const QString& p : {time, jsonText(jsonField(config, "name")), jsonText(jsonField(order, "server_id"))})
    if (!p.isEmpty()) parts << p;
  if (parts.isEmpty()) return {};
  QString out;
  if (size == 2) out += _fCmd(2);
  out += parts.join(" ") + "\n";
  if (size == 2) out += fontNormal();
  return out;
}

// Two switches work together. With both on and a subtotal present, the count shares the Subtotal
// row ("[ 3 ] Subtotal"); otherwise the count stands alone as "Items: 3". The total depends on the
// master switch only.
QString KitchenPrinter::_printSummary(const Json& order, const KitchenConfig& config) {
  const bool summary = _getBool(config, "print_summary", false);
  const bool master = _getBool(config, "print_master_summary", false);
  if (!summary && !master) return {};
  const int w = columns();
  const QString subTotal = _getStr(order, {"data", "order", "sub_total"});
  QString out;
  // The amount takes the last 10 columns and the label is pushed right up against them: 38 and 10
  // on a 48-column ticket.
  auto row = [&](const QString& label, const QString& amount) { out += padL(label, w - 10) + padL(amount, 10) + "\n"; };
  if (summary) {
    int count = 0;
    // A ticket that takes lines back counts the lines it takes back.
    const bool back = takesLinesBack(order);
    const Json& details = jsonField(jsonField(order, "data"), "details");
    if (details.is_array())
      for (const Json& line : details)
        if (back == _isDeleteOrVoid(upperStatus(line))) count += static_cast<int>(_getNum(line, "count"));
    if (master && !subTotal.isEmpty()) {
      row("[ " + QString::number(count) + " ] Subtotal", "$" + subTotal);
    } else {
      out += "Items: " + QString::number(count) + "\n";
    }
  }
  if (master) {
    // Printed here only when the summary part is off; with both on, the subtotal is already in the
    // row with the count.
    if (!summary && !subTotal.isEmpty()) row(QStringLiteral("Subtotal"), "$" + subTotal);
    const QString total = _getStr(order, {"data", "order", "grand_total"});
    if (!total.isEmpty()) {
      out += boldOn();
      row(QStringLiteral("Total"), "$" + total);
      out += boldOff();
    }
  }
  return out;
}

QString KitchenPrinter::mainText(const Json& line, const KitchenConfig& config, bool lan2) const {
  QString text = _seatStr(line);
  if (isNote(line)) text += "[Note] ";
  if (_isDeleteOrVoid(upperStatus(line))) text += "[VOID] ";
  if (!lan2) text += _codeStr(line, config);
  text += lan2 ? secondName(line) : printableOf(line, "name");
  if (jsonField(line, "togo") == true) text += "[togo]";
  return text + extraSuffix(line);
}

QString KitchenPrinter::modsText(const Json& line, const KitchenConfig& config, bool showPrice, double divisor,
                                 int size, bool lan2, int inForce) {
  // A block at another size than the line before it sets its own and gives the line's
  // back: a normal-size modifier after a double-size item would print double and wrap.
  if (inForce <= 0) inForce = _cfgScale(config, "item_size", 1);
  QString out;
  const int indentCfg = static_cast<int>(_getNum(config, "mod_item_indent"));
  const int indent = indentCfg <= 0 ? 2 : std::min(indentCfg, 8);
  for (const Json& mod : _getModsAsNodes(line)) {
    // Discounts are stored among the modifiers but are nothing to cook, so they are left out;
    // either field may mark one.
    if (jsonText(jsonField(mod, "kind")) == "DISC" || jsonText(jsonField(mod, "type")) == "DISC") continue;
    // `divisor` shares the line's modifiers out over its units: 4 on a line of 2 gives "(2)" on
    // each ticket, 3 gives "(1.50)". One or less shows no quantity. A divisor of 0 is taken as 1.
    const double q = _getNum(mod, "count") / (divisor == 0 ? 1 : divisor);
    const QString qty = q > 1 ? "(" + _trimZeros(q) + ")" : QString();
    QString text = QString(indent, QLatin1Char(' '));
    if (_isDeleteOrVoid(upperStatus(mod))) text += "[VOID] ";
    text += (lan2 ? secondName(mod) : printableOf(mod, "name")) + extraSuffix(mod);
    QString right;
    const QString sub = jsonText(jsonField(mod, "sub_total"));
    bool ok = false;
    const double subValue = sub.trimmed().toDouble(&ok);
    // The stored text is printed, not the parsed number; a subtotal of 0 leaves the price column
    // blank.
    if (showPrice && ok && subValue != 0) right = sub;
    // A line's note of several lines: each under the one before, at the same indent.
    const QStringList parts = text.split(QLatin1Char('\n'));
    out += _lmr(qty, parts.first(), right, columns() / size);
    for (qsizetype i = 1; i < parts.size(); ++i)
      out += _lmr(QString(), QString(indent, QLatin1Char(' ')) + parts[i], QString(), columns() / size);
  }
  // With no modifiers, or with the size already in force, no commands are added; a size change
  // around nothing would only clutter the ticket.
  if (out.isEmpty() || size == inForce) return out;
  return _fCmd(size) + out + _fCmd(inForce);
}

QString KitchenPrinter::printMods(const Json& line, const KitchenConfig& config, bool showPrice, double divisor,
                                  int size, int inForce) {
  return modsText(line, config, showPrice, divisor, size, false, inForce);
}

QString KitchenPrinter::printModsLan2(const Json& line, const KitchenConfig& config, bool showPrice, double divisor,
                                      int size, int inForce) {
  return modsText(line, config, showPrice, divisor, size, true, inForce);
}

// Prints one line with its modifiers in one of four forms: second language only, both with the
// second on top, both with the main on top, or main only. The caller has already set the item
// size, `w` is the width at that size, and the same size is in force again on return.
QString KitchenPrinter::printADetailItemCut(const Json& line, const KitchenConfig& config, int w, const QString& qty,
                                            double divisor) {
  const bool voided = _isDeleteOrVoid(upperStatus(line));
  const bool overprint = _getBool(config, "void_overprint", false);
  const QString name = printableOf(line, "name");
  const QString second = secondName(line);
  const QString main = mainText(line, config, false);
  const QString secondText = mainText(line, config, true);
  QString price = QStringLiteral(" ");
  if (_getBool(config, "print_item_price", true))
    price = kitchenPriceText(jsonField(line, _getBool(config, "print_subtotal", false) ? "item_sub_total" : "unit_price"));
  const int indent = clampInt(_getNum(config, "item_indent"), 0, 8);
  const int W = columns();
  auto formatter = [&](int width) {
    const bool wide = width > 24;
    // The quantity column grows with its text, so "12/120" gets 6 columns instead of 4 and is not
    // squeezed. The indent is halved on narrow widths because a double-size character is twice as
    // wide: 4 becomes 2.
    return lineFormatter(std::max(printWidth(qty), wide ? 4 : 2), wide ? 8 : 6, width, wide ? indent : indent / 2);
  };
  const LineFormatter item = formatter(w);
  const int L = _cfgScale(config, "lan2_size", 1);
  const int modSize = _cfgScale(config, "mod_item_size", 1);
  const int modSize2 = _cfgScale(config, "mod_item_size2", 1);
  const int itemSize = _cfgScale(config, "item_size", 1);
  // A note of several lines prints each of them; the quantity and price go with the first.
  const auto lines = [&](const LineFormatter& f, const QString& q, const QString& text, const QString& p) {
    const QStringList parts = text.split(QLatin1Char('\n'));
    QString printed = f.lineMaybeOverprint(q, parts.first(), p, voided, overprint);
    for (qsizetype i = 1; i < parts.size(); ++i)
      printed += f.lineMaybeOverprint(QStringLiteral(" "), parts[i], QStringLiteral(" "), voided, overprint);
    return printed;
  };
  QString out;
  if (_getBool(config, "lan2_only", false)) {
    if (L == 2) {
      out += _fCmd(2);
      const LineFormatter half = lineFormatter(2, 6, W / 2, indent / 2);
      out += lines(half, qty, secondText, price);
      // Back to the item size before the modifiers: printModsLan2 is given no size in force here
      // and so assumes the item size.
      out += _fCmd(itemSize);
    } else {
      out += lines(item, qty, secondText, price);
    }
    out += printModsLan2(line, config, true, divisor, modSize2);
    return out;
  }
  if (_getBool(config, "dual_lan", false)) {
    const int w2 = L == 2 ? W / 2 : w;
    const bool wide2 = w2 > 24;
    // At second-language size 1 no size command is sent, so that text prints at the item's size
    // and shares its formatter. At size 2 it gets one of its own over half the columns.
    const LineFormatter second2 = L == 1 ? item : lineFormatter(wide2 ? 4 : 2, wide2 ? 8 : 6, w2, wide2 ? indent : indent / 2);
    if (_getBool(config, "lan2_top", false)) {
      if (L == 2) out += _fCmd(2);
      out += lines(second2, qty, secondText, price);
      // The double size is still in force here, so it is passed along; modsText then knows which
      // size to return to, and the item size comes back only after the modifiers.
      out += printModsLan2(line, config, true, divisor, modSize2, L == 2 ? 2 : itemSize);
      if (L == 2) out += _fCmd(itemSize);
      // Equal names mean there is no second language, so the item is not printed twice. When the
      // main block does follow, its quantity and price are blanks and its modifiers carry no
      // prices, so amounts appear once.
      if (second != name) {
        out += lines(item, QStringLiteral(" "), main, QStringLiteral(" "));
        out += printMods(line, config, false, divisor, modSize);
      }
    } else {
      out += lines(item, qty, main, price);
      out += printMods(line, config, true, divisor, modSize);
      // The same check with the order reversed: here the second-language block is the one without
      // quantity and prices.
      if (second != name) {
        if (L == 2) out += _fCmd(2);
        out += lines(second2, QStringLiteral(" "), secondText, QStringLiteral(" "));
        out += printModsLan2(line, config, false, divisor, modSize2, L == 2 ? 2 : itemSize);
        if (L == 2) out += _fCmd(itemSize);
      }
    }
    return out;
  }
  out += lines(item, qty, main, price);
  out += printMods(line, config, true, divisor, modSize);
  return out;
}

QString KitchenPrinter::printDetails(const Json& order, const KitchenConfig& config, int width, int s) {
  QString out;
  // The rule is as wide as the ticket at normal size, so at double size it has to leave that size
  // and return to it; otherwise it would run over two lines.
  auto rule = [&] {
    if (s == 2) out += fontNormal();
    out += hr(columns()) + "\n";
    if (s == 2) out += _fCmd(s);
  };
  bool first = true;
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array()) return out;
  const bool separator = _getBool(config, "separator", false);
  for (const Json& line : details) {
    if (!line.is_object()) continue;
    if (jsonText(jsonField(line, "kind")) == "SEPARATOR") {
      rule();
      continue;
    }
    // The automatic rule goes between items, not above the first, where the layout has already
    // drawn one.
    if (separator && !first) rule();
    if (s == 2) out += _fCmd(s);
    QString qty = QString::number(static_cast<int>(_getNum(line, "count")));
    if (_getBool(config, "count_bracket", false)) qty = "(" + qty + ")";
    // Divisor 1: the whole line stands on this ticket, so its modifier counts print as stored.
    out += printADetailItemCut(line, config, width, qty, 1);
    first = false;
  }
  return out;
}

// ---- layouts

QString KitchenPrinter::defaultText(const Json& order, const KitchenConfig& config) {
  const int kindSize = _cfgScale(config, "kind_size", 2);
  const int itemSize = _cfgScale(config, "item_size", 1);
  const int timeSize = _cfgScale(config, "service_time_size", 1);
  const int W = columns();
  QString out = _printMargin(config, "top_margin");
  if (_getBool(config, "print_store", true)) {
    out += buildStoreHeader(_getMap(config, {"store"}), _getBool(config, "print_phone", true));
    setScale(1);
  }
  out += _printKindAndNumber(order, config, kindSize);
  out += _printPayStatus(order, config, kindSize);
  // A void says so at the top, once: the pay status already names a voided order.
  if (!(_getBool(config, "print_pay_status", false) && isVoidOrder(order))) out += _printVoidStatus(order);
  out += _printGuest(order, config);
  out += _printTable(order);
  out += _printCustInfo(order, config);
  out += _printOnlineTime(order, config);
  out += _printTimeServerPrinter(order, config, timeSize);
  out += _hrLines(config, W) + "\n";
  // Size and bold are set around the whole item block; printDetails gets the width that goes with
  // this size, so the two must change together.
  out += _fCmd(itemSize);
  const bool bold = _getBool(config, "item_bold", false);
  if (bold) out += boldOn();
  out += printDetails(order, config, W / itemSize, itemSize);
  if (bold) out += boldOff();
  out += fontNormal();
  out += _hrLines(config, W) + "\n";
  out += _printSummary(order, config);
  out += _printMargin(config, "bot_margin");
  return out;
}

// Builds one complete ticket per unit, or one for a line that is grouped by itself or by the
// station's setting. Each carries its own heading, so it can be read apart from the others.
QStringList KitchenPrinter::cutTexts(const Json& order, const KitchenConfig& config) {
  QStringList tickets;
  const int total = _itemCount(order);
  const bool perUnitMods = _getBool(_getMap(order, {"data", "order"}), "mod_individual_price", false);
  const bool grouping = _getBool(config, "group_item", false);
  const int kindSize = _cfgScale(config, "kind_size", 2);
  const int itemSize = _cfgScale(config, "item_size", 1);
  const int timeSize = _cfgScale(config, "service_time_size", 1);
  const int W = columns();
  int n = 0;
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array()) return tickets;
  for (const Json& line : details) {
    if (!line.is_object() || jsonText(jsonField(line, "kind")) == "SEPARATOR") continue;
    const bool grouped = jsonField(line, "grouped") == true || grouping;
    const int c = static_cast<int>(_getNum(line, "count"));
    // A line with no count gives no ticket; this also keeps the divisor below from being 0.
    if (c <= 0) continue;
    const double divisor = perUnitMods ? c : 1;
    for (int t = 0; t < (grouped ? 1 : c); ++t) {
      QString out = _printMargin(config, "top_margin");
      out += _printKindAndNumber(order, config, kindSize);
      out += _printVoidStatus(order);
      out += _printTable(order);
      out += _printTimeServerPrinter(order, config, timeSize);
      out += _hrLines(config, W) + "\n";
      // The running number goes on across lines: lines of 2 and 3 give "1/5" to "5/5". A grouped
      // line shows its own count instead and does not advance the number.
      QString qty = grouped ? jsonText(jsonField(line, "count")) : QString::number(++n) + "/" + QString::number(total);
      if (_getBool(config, "count_bracket", false)) qty = "(" + qty + ")";
      out += _fCmd(itemSize);
      out += printADetailItemCut(line, config, W / itemSize, qty, divisor);
      // Each ticket is sent as a job of its own, so it has to end at the normal size and not leave
      // the item size behind for the next one.
      out += fontNormal();
      out += _printMargin(config, "bot_margin");
      tickets << out;
    }
  }
  return tickets;
}

QString KitchenPrinter::printALabelDetailItem(const Json& line, const KitchenConfig& config, int number, int total,
                                              const QString& callNumber, const QString& orderType, const QString& place,
                                              int W) {
  const bool lan2Only = _getBool(config, "lan2_only", false);
  QString out = boldOn() + center(place, W) + "\n";
  out += boldOff();
  out += center("(" + QString::number(number) + "/" + QString::number(total) + ")  Call # " + callNumber, W) + "\n";
  out += hr(W) + "\n";
  out += _codeStr(line, config) + (lan2Only ? secondName(line) : printable(jsonField(line, "name"))) + extraSuffix(line) + "\n";
  const Json mods = _getModsAsNodes(line);
  if (!mods.empty()) {
    QStringList parts;
    // A null setting counts as not set here and leaves prices on; _getBool alone would read it as
    // false.
    const bool withPrice = !jsonField(config, "print_mod_price").is_null() ? _getBool(config, "print_mod_price", true) : true;
    for (const Json& mod : mods) {
      QString part;
      const int count = static_cast<int>(_getNum(mod, "count"));
      if (count > 1) part += QString::number(count) + " ";
      const QString second = secondName(mod);
      part += lan2Only && !second.isEmpty() ? second : printable(jsonField(mod, "name"));
      part += extraSuffix(mod);
      const double price = _modUnitPrice(mod);
      // Modifiers share one comma-separated text, for example "2 Egg $1.50, No Onion": the count
      // shows from 2 up, a price only above 0.
      if (withPrice && price > 0) part += " $" + QString::number(price, 'f', 2);
      parts << part;
    }
    out += parts.join(", ") + "\n";
  }
  out += center("(" + orderType + ") " + place, W) + "\n";
  out += hr(W) + "\n";
  return out;
}

QStringList KitchenPrinter::labelTexts(const Json& order, const KitchenConfig& config) {
  QStringList labels;
  const int total = _itemCount(order);
  const QString type = jsonText(jsonField(order, "type"));
  // Not numbered by the backend yet: the station's own number, the one the guest is called by.
  const std::optional<std::string> local = localNumberShown(order);
  // The backend's number goes through a whole number, so 12 and "12" both print "12"; a missing
  // one prints "0".
  const QString call = local ? QString::fromStdString(*local)
                             : QString::number(static_cast<long long>(_getNum(order, "daily_seq")));
  QString place = _tableName(order).trimmed();
  // Without a table the label shows the store's name in its place, both at the top and beside the
  // order type.
  if (place.isEmpty()) place = _getStr(config, {"store", "name"});
  int number = 1;
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array()) return labels;
  for (const Json& line : details) {
    if (!line.is_object()) continue;
    const int c = static_cast<int>(_getNum(line, "count"));
    // One label per unit, with the number running on across lines; a line with a count of 0 or
    // less gives none.
    for (int i = 0; i < c; ++i) labels << printALabelDetailItem(line, config, number++, total, call, type, place, columns());
  }
  return labels;
}

// Order and config are taken by value, as in the other coroutines here: the coroutine keeps its
// own copies while it waits, where a reference could outlive the caller's object.
QCoro::Task<TicketsSent> KitchenPrinter::kitchenDefault(Json order, KitchenConfig config) {
  QString text = defaultText(order, config);
  TicketsSent report;
  report.total = 1;
  report.last = co_await sendRawTextWithVoidRasterStrike(std::move(text));
  if (report.last.ok()) report.sent = 1;
  co_return report;
}

QCoro::Task<TicketsSent> KitchenPrinter::sendEach(QStringList tickets, std::string unit) {
  // One job per ticket, each awaited before the next; the first that fails stops the
  // rest, so the report says which came out.
  TicketsSent report;
  report.total = static_cast<int>(tickets.size());
  report.unit = std::move(unit);
  for (const QString& ticket : tickets) {
    PrintResult sent = co_await sendRawTextWithVoidRasterStrike(ticket);
    if (!sent.ok()) {
      // The failed result goes into the report with `sent` at the number that came out before it:
      // a failure on the third of five reports 2 of 5. The remaining tickets are not tried.
      report.last = std::move(sent);
      co_return report;
    }
    ++report.sent;
  }
  // Reached when every ticket was sent, or when the list was empty; `last` then keeps its default
  // value.
  co_return report;
}

QCoro::Task<TicketsSent> KitchenPrinter::cut(Json order, KitchenConfig config) {
  co_return co_await sendEach(cutTexts(order, config), "tickets");
}

QCoro::Task<TicketsSent> KitchenPrinter::label(Json order, KitchenConfig config) {
  co_return co_await sendEach(labelTexts(order, config), "labels");
}

QCoro::Task<TicketsSent> KitchenPrinter::tsplLabel(Json order, KitchenConfig config) {
  const Json printer = _getMap(config, {"printer"});
  // A number in the station's "printer" object wins. Otherwise the same key is read from the
  // config itself, where a text such as "40" is accepted too, and with neither the setting is 0.
  auto num = [&](const char* key) {
    const Json& v = jsonField(printer, key);
    return v.is_number() ? v.get<double>() : _getNum(config, key);
  };
  TsplSettings settings;
  settings.ip = ip();
  settings.printerName = printerName();
  settings.port = port();
  settings.width = num("width");
  settings.height = num("height");
  settings.gapM = num("gap_m");
  settings.gapN = num("gap_n");
  settings.offset = num("offset");
  settings.direction = static_cast<int>(num("direction"));
  settings.referenceX = static_cast<int>(num("reference_x"));
  settings.referenceY = static_cast<int>(num("reference_y"));
  settings.shift = static_cast<int>(num("shift"));
  settings.speed = num("speed");
  settings.density = static_cast<int>(num("density"));
  settings.backfeed = static_cast<int>(num("backfeed"));
  TsplLabelPrinter labels(settings);
  // Awaited here instead of handing the task back: `labels` lives in this coroutine and must exist
  // until the printing is done.
  co_return co_await labels.printOrderLabels(std::move(config), std::move(order));
}

QCoro::Task<TicketsSent> KitchenPrinter::print(Json order, KitchenConfig config) {
  // Read before `config` is moved into a layout. A missing or unknown template ends in the default
  // layout, so a mistyped name still prints the order.
  const QString layout = _getStr(config, {"template"});
  if (layout == "cut") co_return co_await cut(std::move(order), std::move(config));
  if (layout == "label") co_return co_await label(std::move(order), std::move(config));
  if (layout == "tspl_label") co_return co_await tsplLabel(std::move(order), std::move(config));
  co_return co_await kitchenDefault(std::move(order), std::move(config));
}

}  // namespace kestrio
