/*
 * Lays out a customer receipt from an order map and a config map as calls on a
 * receipt_pdf::Receipt. receiptPdf creates the receipt and returns its PDF, while layOut draws
 * onto one the caller owns; both run Builder::build, which prints from the top down: store, title,
 * customer, lines, totals, payments, closing text and tip code. Reads go through `at`, so an
 * absent part of the order reads as null and the lookup itself does not fail. The customer step
 * must run before the lines, because it stores the note that detailItem uses to avoid printing it
 * twice.
 */
#include "app/domain/receipts/receipt_lines.h"

#include <qrencode.h>

#include <QStringList>
#include <cmath>
#include <vector>

#include "app/domain/orders/guest_order_pricing.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/receipts/receipt_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "receipt_pdf/receipt_pdf.h"

namespace kestrio::receipt_lines {
namespace {

using receipt_pdf::kBold;
using receipt_pdf::kHeader;
using receipt_pdf::kMedium;
using receipt_pdf::kNormal;
using receipt_pdf::Style;
using receipt_rules::moneyNum;
using receipt_rules::textOf;

// Gives a reference to the member or to one shared null, so nested calls such as at(at(order,
// "data"), "store") work at any depth. The map must outlive the reference.
const Json& at(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  const auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

std::string utf8(const QString& text) { return text.toStdString(); }

// A stored text as the PDF shows it: every script kept, a line feed as a line break, other
// control characters dropped (a note typed on two lines prints on two lines).
QString shown(const Json& value) {
  if (value.is_null()) return {};
  QString out = textOf(value);
  // Tabs and carriage returns go too: "a", a tab and "b" come out as "ab".
  out.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F);
  });
  return out;
}

// The text of a NOTE line, or empty for any other line.
QString noteText(const Json& line) {
  return textOf(at(line, "kind")) == QLatin1String("NOTE") ? shown(at(line, "name")) : QString();
}

// Writes a count the way a person reads it: 2 as "2", 2.5 as "2.5", 0.5 as "1/2". A missing or
// unreadable count is taken as 1.
QString pdfQty(const Json& count) {
  const double value = count.is_null() ? 1 : parseDouble(textOf(count).toStdString()).value_or(1);
  const double r = std::round(value);
  // The tolerance absorbs rounding noise, so 2.9999 prints as "3".
  if (std::abs(value - r) < 0.001) return QString::number(static_cast<long long>(r));
  if (value >= 1) {
    // Two decimals first, then the trailing zeros go: 2.5 becomes "2.50", then "2.5". A count such
    // as 1.002 becomes "1.00", then "1.", which is why the dot is checked as well.
    QString out = QString::number(value, 'f', 2);
    while (out.endsWith(QLatin1Char('0'))) out.chop(1);
    if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    return out;
  }
  // Matched within 0.01, so thirds stored with two decimals are still found: 0.33 gives "1/3" and
  // 0.67 gives "2/3". Other parts of one print as decimals, 0.4 as "0.40".
  static const std::pair<double, const char*> kFractions[] = {
      {0.5, "1/2"}, {0.333, "1/3"}, {0.667, "2/3"}, {0.25, "1/4"}, {0.75, "3/4"}};
  for (const auto& [fraction, label] : kFractions)
    if (std::abs(value - fraction) < 0.01) return QString::fromLatin1(label);
  return QString::number(value, 'f', 2);
}

// Holds references to the receipt and the config, so both must outlive it. Use one Builder for one
// receipt: customerNote_ is kept between steps and is not cleared for a second order.
class Builder {
 public:
  Builder(receipt_pdf::Receipt& receipt, const Json& config) : receipt_(receipt), config_(config) {}

  void build(const Json& order, const QDateTime& now, const QString& tipLink);

 private:
  QString cfgStr(const char* key, const QString& fallback = {}) const {
    return receipt_rules::cfgStr(config_, key, fallback);
  }
  bool cfgBool(const char* key, bool fallback) const { return receipt_rules::cfgBool(config_, key, fallback); }
  // The sign would land after the currency, as in "$-3.00". Rows that take money off therefore
  // pass a positive amount and put the minus in front.
  QString money(double v) const { return cfgStr("currency", QStringLiteral("$")) + QString::number(v, 'f', 2); }

  void centred(const QString& text, const Style& s) { receipt_.centred(utf8(text), s); }
  void pair(const QString& label, const QString& value, const Style& s = kNormal) {
    receipt_.pair(utf8(label), utf8(value), s);
  }
  void row(double indent, double qtyBox, const QString& qty, const QString& label, const QString& price, bool struck,
           bool centreVertically) {
    receipt_.row(indent, qtyBox, utf8(qty), utf8(label), utf8(price), struck, centreVertically);
  }
  void qr(const QString& data);

  void storeHeader(const Json& order);
  void title(const Json& order);
  void customer(const Json& order);
  void detailItem(const Json& line);
  void mods(const Json& line);
  void totals(const Json& ord, const Json& details);
  void paid(const Json& order, const Json& ord);
  void payments(const Json& pays);
  void tipBlock(const Json& order, const QString& tipLink);

  receipt_pdf::Receipt& receipt_;
  const Json& config_;
  // Set by customer() and read by detailItem(); while it is empty, no NOTE line is held back.
  QString customerNote_;  // as printed under the customer
};

// Encodes the UTF-8 bytes of the text at the lowest error correction level, with version 0 letting
// the library choose the size. When encoding fails, nothing is drawn.
void Builder::qr(const QString& data) {
  const QByteArray bytes = data.toUtf8();
  QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()),
                                   reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_L);
  if (!code) return;
  std::vector<std::vector<bool>> dark(static_cast<std::size_t>(code->width),
                                      std::vector<bool>(static_cast<std::size_t>(code->width)));
  // libqrencode stores one byte for each module, row after row; the lowest bit says whether it is
  // dark, and the other bits are masked off.
  for (int r = 0; r < code->width; ++r)
    for (int c = 0; c < code->width; ++c) dark[r][c] = code->data[r * code->width + c] & 1;
  // The code belongs to this method, and its modules have been copied into `dark` by now.
  QRcode_free(code);
  receipt_.modules(dark, 100);
}

void Builder::storeHeader(const Json& order) {
  // Starts as a copy of the config's store, so merging in the order's store leaves the config
  // unchanged.
  Json store = at(config_, "store").is_object() ? config_.at("store") : Json::object();
  if (at(at(order, "data"), "store").is_object()) {
    Json merged = order.at("data").at("store");
    // The order's store is the base and the config's non-empty values go over it. With a config
    // phone of "" and an order phone of "555", the receipt shows "555"; a phone set in the config
    // would win.
    for (const auto& [key, value] : store.items())
      if (!textOf(value).isEmpty()) merged[key] = value;
    store = std::move(merged);
  }
  auto field = [&](const char* key) { return shown(at(store, key)); };
  // Empty parts are dropped before joining, so a missing state does not leave a double blank
  // between city and zip.
  auto joined = [](const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
      if (!p.isEmpty()) kept << p;
    return kept.join(QLatin1Char(' '));
  };
  centred(field("name"), kHeader);
  if (cfgBool("print_phone", true) && !field("phone").isEmpty())
    centred(QStringLiteral("Tel: ") + field("phone"), kNormal);
  if (const QString street = joined({field("addr1"), field("addr2")}); !street.isEmpty()) centred(street, kNormal);
  if (const QString place = joined({field("city"), field("state"), field("zip")}); !place.isEmpty())
    centred(place, kNormal);
  receipt_.gap(4);
}

void Builder::title(const Json& order) {
  const QString kind = shown(at(order, "kind"));
  QString seq = shown(at(order, "daily_seq"));
  // The template's -1 (and a 0) is an order no number was given to yet.
  if (const auto number = parseInt64(seq.toStdString()); number && *number <= 0) seq.clear();
  QString split;
  const Json& idx = at(order, "split_idx");
  const Json& count = at(order, "split_count");
  // The stored index counts from 0 and the printed one from 1: index 0 of 3 gives " [1/3]".
  // Without a positive count no split mark is made.
  if (idx.is_number_integer() && count.is_number_integer() && count.get<int>() > 0)
    split = QStringLiteral(" [%1/%2]").arg(idx.get<int>() + 1).arg(count.get<int>());
  // With no kind, number or split there is nothing to name, so the title and the gap after it are
  // both left out.
  if (kind.isEmpty() && seq.isEmpty() && split.isEmpty()) return;
  // The label is taken from the English catalogue whatever the store's language. A kind without a
  // label prints as "ORDER", for example "ORDER # 17 [1/3]".
  QString label = receipt_rules::serviceLabelForLocale(kind, l10n::AppLocalizations(l10n::AppLanguage::en));
  if (label.isEmpty()) label = QStringLiteral("ORDER");
  centred((label + (seq.isEmpty() ? split : QStringLiteral(" # ") + seq + split)).trimmed(), kHeader);
  receipt_.gap(2);
}

void Builder::customer(const Json& order) {
  const Json& customer = at(at(order, "data"), "customer");
  const receipt_rules::CustomerInfo info = receipt_rules::customerInfo(order, withoutControls);
  if (!info.phone.isEmpty()) {
    centred(info.phone, kBold);
    if (!info.name.isEmpty()) centred(info.name, kNormal);
  }
  if (const QString note = shown(at(customer, "cust_msg")); !note.isEmpty()) {
    receipt_.gap(2);
    centred(QStringLiteral("Note: ") + note, kBold);
    // Kept as cleaned by shown(). noteText cleans a line's name the same way, so the two can be
    // compared directly in detailItem.
    customerNote_ = note;
  }
  const QString kind = textOf(at(order, "kind"));
  const QString serviceKind = textOf(at(order, "service_kind")).toUpper();
  if (namesServiceTime(serviceKind.toStdString(), kind.toStdString())) {
    QString text = QStringLiteral("ASAP");
    if (serviceKind != QLatin1String("ASAP")) {
      const Json& time = at(order, "service_time");
      QDateTime when;
      // A whole number is milliseconds since the epoch and is shown in local time; other values
      // are read as ISO date texts.
      if (time.is_number_integer()) {
        when = QDateTime::fromMSecsSinceEpoch(time.get<qint64>());
      } else if (!time.is_null()) {
        when = QDateTime::fromString(textOf(time), Qt::ISODateWithMs);
        // A time with a zone shows as written in UTC, not converted to local time.
        if (when.isValid() && when.timeSpec() != Qt::LocalTime) when = when.toUTC();
      }
      // A missing or unreadable time still prints "Scheduled", so the order does not pass for one
      // wanted at once.
      text = when.isValid() ? QStringLiteral("Scheduled: ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QStringLiteral("Scheduled");
    }
    centred(text, kBold);
  }
  if (shown(at(order, "kind")) == QLatin1String("delivery")) {
    QStringList parts;
    for (const char* key : {"addr1", "addr2", "city"})
      if (const QString p = shown(at(customer, key)); !p.isEmpty()) parts << p;
    const QString state = shown(at(customer, "state"));
    const QString zip = shown(at(customer, "zip"));
    // State and zip form one part joined by a blank, and trimming covers the case where one of
    // them is missing. The other parts are separated by commas.
    if (!state.isEmpty() || !zip.isEmpty()) parts << (state + QLatin1Char(' ') + zip).trimmed();
    if (!parts.isEmpty()) centred(parts.join(QStringLiteral(", ")), kNormal);
  }
}

// Prints one order line and then its modifiers. A line that returns early takes its modifiers with
// it, so a voided item left off the receipt leaves none behind.
void Builder::detailItem(const Json& line) {
  if (!line.is_object()) return;
  const QString kind = textOf(at(line, "kind"));
  const bool voided = receipt_rules::isDeleteOrVoid(textOf(at(line, "status")));
  const double unit = moneyNum(at(line, "unit_price"));
  const Json& subValue = at(line, "sub_total");
  // No subtotal counts as 0, while one that can't be read as a number falls back to the unit
  // price.
  const double total = subValue.is_null() ? 0 : receipt_rules::numOrNull(subValue).value_or(unit);
  // On the line itself the flag drops the whole line when its unit price is 0; in mods() the same
  // flag drops the modifiers priced at 0.
  if (unit == 0 && at(line, "no_zero_mod_print") == Json(true)) return;
  if (voided && !cfgBool("print_void_item", false)) return;
  // Separators are handled before any text is built, since they print as a thin rule without
  // quantity or price.
  if (kind == QLatin1String("SEPARATOR")) {
    receipt_.rule(0.3);
    return;
  }
  // A guest's first note is both the customer's note and a NOTE line: printed once, above.
  if (!customerNote_.isEmpty() && !voided && noteText(line) == customerNote_) return;
  QString price;
  // This setting only blanks the price of a zero item; its name and quantity still print.
  if (!(cfgBool("no_print_zero_items", false) && unit == 0))
    price = QString::number(cfgBool("print_subtotal", false) ? total : unit, 'f', 2);
  QString label;
  if (kind == QLatin1String("NOTE")) label += QStringLiteral("[Note] ");
  if (voided) label += QStringLiteral("[VOID] ");
  label += shown(at(line, "name"));
  if (at(line, "togo") == Json(true)) label += QStringLiteral(" [togo]");
  label += receipt_rules::extraDollar(line) + receipt_rules::itemDiscountLabel(line);
  row(0, 20, pdfQty(at(line, "count")), label, price, voided, false);
  mods(line);
}

void Builder::mods(const Json& line) {
  const Json& modsList = at(line, "mods");
  const bool useMods = modsList.is_array() && !modsList.empty();
  // "mods" is used when it holds something, otherwise "subs". The two lists are not combined, so a
  // line that carries both does not print its modifiers twice.
  const Json& list = useMods ? modsList : at(line, "subs");
  if (!list.is_array()) return;
  const bool skipZero = at(line, "no_zero_mod_print") == Json(true);
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    // An entry of "mods" may wrap the modifier in a "node" map; entries of "subs" are read as they
    // are.
    const Json& mod = useMods && at(element, "node").is_object() ? element.at("node") : element;
    const bool voided = receipt_rules::isDeleteOrVoid(textOf(at(mod, "status")));
    if (voided && !cfgBool("print_void_item", false)) continue;
    const double price = receipt_rules::modUnitPrice(mod);
    if (price == 0 && skipZero) continue;
    // Only prices above 0 are written, so a free modifier shows its name alone.
    const QString priceText =
        cfgBool("print_mod_price", true) && price > 0 ? QString::number(price, 'f', 2) : QString();
    const Json& count = at(mod, "count");
    const double n = count.is_null() ? 1 : receipt_rules::numOrNull(count).value_or(0);
    // A quantity prints only above 1: a count of 2 shows "2", while 1 or a missing count leaves
    // the column empty.
    const QString qty = n > 1 ? pdfQty(count) : QString();
    row(24, 16, qty, (voided ? QStringLiteral("[VOID] ") : QString()) + shown(at(mod, "name")), priceText, voided,
        true);
  }
}

void Builder::totals(const Json& ord, const Json& details) {
  const double sub = moneyNum(at(ord, "sub_total"));
  const double tax = moneyNum(at(at(ord, "tax"), "total"));
  const double fee = moneyNum(at(at(ord, "fee"), "total"));
  const double grat = moneyNum(at(at(ord, "grat"), "total"));
  const double disc = moneyNum(at(at(ord, "disc"), "total"));
  // A stored total is used as it is, and one of 0 is worked out from the parts. With subtotal 20,
  // tax 1.60, gratuity 3 and a discount stored as -2 or 2, it comes to 22.60.
  double grand = moneyNum(at(ord, "grand_total"));
  // Discounts are stored either signed or as an amount; both reduce the total.
  if (grand == 0) grand = sub + tax + fee + grat - std::abs(disc);
  const int items = receipt_rules::itemCount(details);
  // The item count stands in front of the subtotal only when there is at least one item.
  pair(items >= 1 ? QStringLiteral("[ %1 ] Subtotal").arg(items) : QStringLiteral("Subtotal"), money(sub));
  if (fee != 0) pair(QStringLiteral("Fee"), money(fee));
  if (tax != 0) pair(QStringLiteral("Tax"), money(tax));
  if (grat != 0) pair(QStringLiteral("Gratuity"), money(grat));
  if (disc != 0) pair(QStringLiteral("Discount"), QLatin1Char('-') + money(std::abs(disc)));
  const double cdDollar = moneyNum(at(ord, "cd_dollar"));
  // With this pricing switched on and an amount above 0, the cash and credit prices take the place
  // of the Grand Total row.
  if (at(ord, "enable_cd") == Json(true) && cdDollar > 0) {
    receipt_.rule(0.3);
    // A label stored empty stays empty; one the order never set (null) takes the default.
    auto labelOr = [&](const char* key, const char* fallback) {
      const Json& label = at(ord, key);
      return label.is_null() ? QString::fromLatin1(fallback) : textOf(label);
    };
    const QString cash = labelOr("cd_cash_text", "Pay by Cash");
    // The order of the rows differs: a cash discount is listed before the cash price it leads to,
    // while a card fee comes between the cash and the credit price.
    if (at(ord, "is_cd2") == Json(true)) {
      pair(labelOr("cd_text", "Cash Discount"), QLatin1Char('-') + money(cdDollar));
      pair(cash, money(moneyNum(at(ord, "pay_by_cash"))), kBold);
    } else {
      pair(cash, money(moneyNum(at(ord, "pay_by_cash"))), kBold);
      pair(labelOr("cd_fee_text", "Credit Card Fee"), money(cdDollar));
    }
    pair(QStringLiteral("Pay by Credit"), money(moneyNum(at(ord, "pay_by_credit"))), kBold);
  } else {
    pair(QStringLiteral("Grand Total"), money(grand), kMedium);
  }
}

// What was paid, once anything was: the approved sales as they were charged, the card
// surcharge in them, and what the order still asks.
void Builder::paid(const Json& order, const Json& ord) {
  const guest_order::GuestPaidFigures figures = guest_order::guestPaidFigures(order);
  // An order without payments gets none of these rows, not even the amount due.
  if (figures.paidCents == 0) return;
  // The figures are whole cents and are divided only for printing: 1250 prints as 12.50.
  pair(QStringLiteral("Paid"), money(static_cast<double>(figures.paidCents) / 100));
  // Under dual pricing a sale's `cd` is the discount a cash payer got, not a charge.
  const bool surcharge = at(ord, "enable_cd") == Json(true) && at(ord, "is_cd2") != Json(true);
  if (surcharge && figures.surchargeCents > 0) {
    const QString name = shown(at(ord, "cd_fee_text"));
    pair(QStringLiteral("  incl. ") + (name.isEmpty() ? QStringLiteral("Credit Card Fee") : name),
         money(static_cast<double>(figures.surchargeCents) / 100));
  }
  if (const double due = moneyNum(at(ord, "remaining")); due > 0) pair(QStringLiteral("Amount Due"), money(due), kBold);
}

void Builder::payments(const Json& pays) {
  if (!pays.is_array() || pays.empty()) return;
  receipt_.left("Payments:", kNormal);
  for (const Json& pay : pays) {
    if (!pay.is_object()) continue;
    const QString method = shown(at(pay, "method"));
    const bool voided = textOf(at(pay, "action")).toUpper() == QLatin1String("VOID") || at(pay, "voided") == Json(true);
    const double amount = moneyNum(at(pay, "amount"));
    const double tip = moneyNum(at(pay, "tip"));
    // A voided payment prints even at amount 0, so the receipt still shows that it was taken back.
    if (amount == 0 && !voided) continue;
    const QString label = voided ? QStringLiteral("[VOID]: ") + method : method;
    // A guest's online card charge carries the order's tip inside its amount (the tip is
    // the order's gratuity, charged with the food); a station's card sale keeps it beside.
    const std::string kind = textOf(at(pay, "kind")).toStdString();
    const bool tipWithin = kind == "magensa_manual" || kind == "codepay_hosted";
    if (tip > 0) {
      // Both ways end in the same three rows. A tip inside the amount (23 with tip 3) and a tip
      // beside it (20 with tip 3) each print 20, 3 and 23.
      const double charged = tipWithin ? amount : amount + tip;
      pair(QStringLiteral("  ") + label, money(charged - tip));
      pair(QStringLiteral("    + Tip"), money(tip));
      pair(QStringLiteral("    = Total"), money(charged));
    } else {
      pair(label, money(amount));
    }
    if (method.toUpper() == QLatin1String("GIFTCARD"))
      pair(QStringLiteral("    Balance"), money(moneyNum(at(at(pay, "ext_info"), "new_balance"))));
  }
}

void Builder::tipBlock(const Json& order, const QString& tipLink) {
  if (!cfgBool("tip_qr", false) || tipLink.isEmpty()) return;
  const Json& kinds = at(config_, "tip_qr_kinds");
  // No list, or an empty one, allows the code on every kind of order. Otherwise the order's kind
  // must match an entry exactly.
  bool kindWanted = !kinds.is_array() || kinds.empty();
  if (kinds.is_array())
    for (const Json& k : kinds)
      if (k.is_string() && QString::fromStdString(k.get<std::string>()) == textOf(at(order, "kind"))) kindWanted = true;
  if (!kindWanted) return;
  centred(cfgStr("tip_qr_text", QStringLiteral("Scan to add tip")), kNormal);
  receipt_.gap(4);
  qr(tipLink);
  receipt_.gap(8);
}

void Builder::build(const Json& order, const QDateTime& now, const QString& tipLink) {
  const Json& data = at(order, "data");
  const Json& ord = at(data, "order");
  const Json& details = at(data, "details");
  storeHeader(order);
  title(order);
  QString status = textOf(at(order, "status"));
  // The ticket's own status comes first; the one inside data.order is read only when that is
  // empty.
  if (status.isEmpty()) status = textOf(at(ord, "status"));
  if (const QString label = receipt_rules::statusLabelFromFacts(order, config_, status); !label.isEmpty()) {
    centred(label, kMedium);
    receipt_.gap(2);
  }
  // Has to stay ahead of the detail loop: it sets customerNote_, without which the guest's note
  // would print again as a line.
  customer(order);
  receipt_.gap(4);
  const QString server = receipt_rules::serverName(order, ord, withoutControls);
  const QString station = shown(at(config_, "station_id"));
  // An invalid `now` means the current time. The right side names the server, or else the station
  // with an "@" in front, or stays empty.
  pair((now.isValid() ? now : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
       !server.isEmpty()   ? server
       : station.isEmpty() ? QString()
                           : QStringLiteral("@") + station);
  receipt_.rule(0.5);
  if (details.is_array())
    for (const Json& line : details) detailItem(line);
  receipt_.rule(0.5);
  totals(ord, details);
  receipt_.rule(1);
  paid(order, ord);
  // Follows paid(), which gives the sums, with one entry for each payment, voided ones included.
  payments(at(data, "pay"));
  receipt_.gap(8);
  centred(cfgStr("cust_trailer", QStringLiteral("Thank You Very Much!")), kNormal);
  receipt_.gap(8);
  tipBlock(order, tipLink);
}

}  // namespace

void layOut(receipt_pdf::Receipt& receipt, const Json& config, const Json& order, const QDateTime& now,
            const QString& tipLink) {
  // The Builder lives only for this call, so the references it holds stay valid and no note
  // carries over to the next receipt.
  Builder(receipt, config).build(order, now, tipLink);
}

std::string receiptPdf(const Json& config, const Json& order, const QDateTime& now, const QString& tipLink) {
  receipt_pdf::Receipt receipt;
  layOut(receipt, config, order, now, tipLink);
  return receipt.pdf();
}

}  // namespace kestrio::receipt_lines
