// The customer receipt and packing slip, top to bottom: header, title and status lines,
// customer, service time, date line, items, sums, cash-discount block or grand total,
// payments, suggested tips, footer and QR markers.
#include <QUrl>
#include <cmath>

#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/ticket_number.h"
#include "app/domain/receipts/receipt_rules.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/settings_values.h"
#include "app/utils/string_utils.h"

namespace kestrio {

using settings::member;
namespace {

// A text size with the command that selects it and the number of characters that fit on a line at
// that size. Text must be padded or centred to these columns, not to the paper's, or it wraps.
struct Size {
  int value;
  QString command;
  int columns;
};

// Values outside 1 to 2 are pulled into the range, so a setting of 3 prints at size 2 and 0 at
// size 1. On 48-column paper size 2 leaves 24 columns.
Size sizeOf(const ReceiptConfig& config, const char* key, int fallback, int width) {
  const int s = std::clamp(ReceiptPrinter::_cfgInt(config, key, fallback), 1, 2);
  return {s, ReceiptPrinter::sizeCommand(s), width / s};
}

// Accepts JSON integers only: the text "1" or the number 1.0 gives nothing, and the caller then
// treats the ticket as not split.
std::optional<long long> integerOf(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

// The percent-encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing. Blanks, "&"
// and "?" inside a value are encoded and cannot change the shape of the link.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

ReceiptPrinter::ReceiptPrinter(PrinterOptions options) : PrinterBase(std::move(options)) {}

// A clock that was set takes the place of the system time, which lets a caller get the same text
// on each run. The result is 19 characters wide, and the date line is laid out around it.
QString ReceiptPrinter::now() const {
  return (clock_ ? *clock_ : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Returns an empty string when the web base, the store id or the ticket's uuid is missing, and the
// footer uses that to leave out the tip text together with its marker. A missing daily number does
// not stop the link; its seq value is then just empty.
QString ReceiptPrinter::_buildTipQrUrl(const Json& ticket, const ReceiptConfig& config) const {
  const QString storeId = _cfgStr(config, "store_id");
  const QString uuid = textOf(member(ticket, "uuid"));
  // Without the guest pages' address there is nothing a phone could open.
  if (publicWebBase_.isEmpty() || storeId.isEmpty() || uuid.isEmpty()) return {};
  return publicWebBase_ + QStringLiteral("/tip/") + encoded(storeId) + QStringLiteral("?order_id=") + encoded(uuid) +
         QStringLiteral("&seq=") + encoded(textOf(member(ticket, "daily_seq")));
}

// Gives the ticket number, with "|" and the split index added for a split ticket, or nothing
// without a number. The index stays zero-based here: the second of three tickets for order 12
// gives "12|1", while its title reads "[2/3]".
QString ReceiptPrinter::_buildOrderQrData(const Json& ticket) {
  // Not numbered by the backend yet: the station's own number, which its scanner reads.
  const std::optional<std::string> local = localNumberShown(ticket);
  const QString seq = local ? QString::fromStdString(*local) : textOf(member(ticket, "daily_seq"));
  if (seq.isEmpty()) return {};
  const auto split = integerOf(member(ticket, "split_idx"));
  return split ? seq + QLatin1Char('|') + QString::number(*split) : seq;
}

// Appends block after block to one string that mixes text with printer commands. A block that
// changes size or weight has to restore normal before it ends, because the next one pads to the
// full paper width and would wrap if it were still printed double. QR codes and the delivery label
// appear as bracketed markers on their own lines.
QString ReceiptPrinter::_buildReceipt(const Json& ticket, const ReceiptConfig& config) {
  const int w = columns();
  const QString nl = QStringLiteral("\n");
  const QString currency = _cfgStr(config, "currency", QStringLiteral("$"));
  const bool packing = _cfgBool(config, "is_packing_slip", false);
  QString out;

  // 1. Sizes.
  const Size kind = sizeOf(config, "kind_size", 2, w);
  const Size phone = sizeOf(config, "phone_size", 2, w);
  const Size custName = sizeOf(config, "cust_name_size", 1, w);
  const Size item = sizeOf(config, "item_size", 1, w);
  const Size cdCash = sizeOf(config, "cd_cash_size", 2, w);
  const Size payInfo = sizeOf(config, "pay_info_size", 1, w);
  const Size onlineTime = sizeOf(config, "online_time_size", 1, w);
  // Centres within the columns of the title size, since the padding blanks are printed at that
  // size too.
  auto emphasised = [&](const QString& text) {
    out += kind.command + boldOn() + center(text, kind.columns) + nl + boldOff() + fontNormal();
  };
  // The amount field takes 10 columns. "Grand Total" with "$16.20" needs 11 + 10 = 21: that fits
  // the 24 columns of double size on wide paper, but not the 16 on narrow paper, where it becomes
  // two lines.
  auto sumLine = [&](const QString& label, const QString& amount, int width) {
    // A double-size sum on narrow paper can be too wide for one line: the amount then
    // goes under its label, both whole.
    if (printWidth(label) + std::max(printWidth(amount) + 1, 10) > width)
      return padL(label, width) + nl + padL(amount, width) + nl;
    return padL(label, width - 10) + padL(amount, 10) + nl;
  };
  auto payLine = [&](const QString& label, double amount, int width) {
    return padR(label, width - 10) + padL(_fmt(currency, amount), 10) + nl;
  };
  // Spans the paper at normal size, so a double size must be switched off before it is called.
  auto rule = [&](const QString& ch) { out += hr(w, ch) + nl; };

  // 2. Store header: the store captured with the order, with the current settings' values over it.
  Json store = member(config, "store").is_object() ? member(config, "store") : Json::object();
  if (member(member(ticket, "data"), "store").is_object()) {
    // Works on a copy, so the ticket passed in stays as it was. An empty setting does not wipe out
    // a value captured with the order.
    Json merged = ticket.at("data").at("store");
    for (const auto& [key, value] : store.items())
      if (!textOf(value).isEmpty()) merged[key] = value;
    store = std::move(merged);
  }
  out += buildStoreHeader(store, _cfgBool(config, "print_phone", true));
  setScale(1);

  // 3. What the title and status lines need.
  const Json& facts = member(ticket, "facts");
  const Json& data = member(ticket, "data");
  const Json& order = member(data, "order");
  const QString kindText = _s(member(ticket, "kind"));
  const std::optional<std::string> local = localNumberShown(ticket);
  // The same choice of number as in _buildOrderQrData, so the title and the code name the same
  // order.
  const QString seq = local ? _s(Json(*local)) : _s(member(ticket, "daily_seq"));
  const bool platform = textOf(member(ticket, "source")) == QLatin1String("thirdparty") ||
                        textOf(member(ticket, "type")) == QLatin1String("thirdparty");
  const QString khNumber = textOf(member(member(facts, "ext_info"), "kh_number"));
  const QString khProvider = textOf(member(member(facts, "ext_info"), "kh_provider"));
  QString splitSuffix;
  const auto splitIdx = integerOf(member(ticket, "split_idx"));
  const auto splitCount = integerOf(member(ticket, "split_count"));
  // The index is zero-based and printed from one: index 1 of 3 becomes " [2/3]". Without two
  // integers and a positive count there is no suffix.
  if (splitIdx && splitCount && *splitCount > 0)
    splitSuffix = QStringLiteral(" [%1/%2]").arg(*splitIdx + 1).arg(*splitCount);
  // The ticket's own status comes first; the order's is used only when the ticket has none.
  QString status = textOf(member(ticket, "status"));
  if (status.isEmpty()) status = textOf(member(order, "status"));
  const QString statusLabel = _statusLabelFromFacts(ticket, config, status);

  // 4. Guest.
  const QString guest = _s(member(ticket, "guest"));
  if (_cfgBool(config, "print_guest", false) && !guest.isEmpty()) out += center(QStringLiteral("Guest: ") + guest, w) + nl;

  // 5. Delivery label.
  const bool label = platform && !khProvider.isEmpty() && !khNumber.isEmpty();
  if (label) out += QStringLiteral("[KHLABEL]\n");

  // 6. Title.
  const QString number = (seq.isEmpty() ? QString() : QStringLiteral(" # ") + seq) + splitSuffix;
  // A packing slip gets its title in any case. A receipt with no kind, number or split suffix gets
  // none, so an empty ticket does not start with a bare "ORDER".
  if (packing) {
    emphasised((QStringLiteral("PACKING SLIP") + number).trimmed());
  } else if (!kindText.isEmpty() || !seq.isEmpty() || !splitSuffix.isEmpty()) {
    emphasised((orderTitle(kindText, config) + number).trimmed());
  }

  // 7. Status; 8. table; 9. platform number.
  if (_cfgBool(config, "print_pay_status", true) && !statusLabel.isEmpty()) emphasised(statusLabel);
  const QString table = textOf(member(facts, "table_name"));
  if (_cfgBool(config, "table_new_line", true) && !table.isEmpty()) emphasised(QStringLiteral("Table: ") + table);
  // Long platform numbers are cut to their last six characters: 123456789 prints as 456789.
  if (_cfgBool(config, "print_kh_number", false) && !khNumber.isEmpty() && !label)
    emphasised(QStringLiteral("KH# ") + (khNumber.size() > 6 ? khNumber.right(6) : khNumber));

  // 10. Customer: the name only with a phone.
  const CustomerInfo customer = _customerInfo(ticket);
  if (!customer.phone.isEmpty()) {
    out += phone.command + center(customer.phone, phone.columns) + nl + fontNormal();
    if (!customer.name.isEmpty()) {
      out += custName.command + center(customer.name, custName.columns) + nl;
      if (custName.value == 2) out += fontNormal();
    }
  }

  // 11. Customer note, by the lines it was typed in.
  const Json& customerData = member(data, "customer");
  // Kept for the item block as well, where a detail that repeats this note is skipped.
  const QString note = receipt_rules::customerNote(ticket);
  if (!note.isEmpty()) {
    out += kind.command;
    // A split returns at least one element, so first() has a line to give. Each typed line is
    // centred by itself; centring the whole note at once would count its line breaks as text.
    const QStringList lines = _noteLines(note).split(QLatin1Char('\n'));
    out += center(QStringLiteral("Note: ") + lines.first(), kind.columns) + nl;
    for (qsizetype i = 1; i < lines.size(); ++i) out += center(lines[i], kind.columns) + nl;
    out += fontNormal();
  }

  // 12. Service time.
  const QString serviceKind = textOf(member(ticket, "service_kind")).toUpper();
  if (_cfgBool(config, "print_service_time", true) &&
      namesServiceTime(serviceKind.toStdString(), kindText.toStdString())) {
    // ASAP needs no time. Any other service kind reads service_time either as milliseconds since
    // the epoch or as ISO text, and prints a bare "Scheduled" when neither gives a valid date.
    QString line = QStringLiteral("ASAP");
    if (serviceKind != QLatin1String("ASAP")) {
      const Json& time = member(ticket, "service_time");
      QDateTime when;
      if (time.is_number_integer()) {
        when = QDateTime::fromMSecsSinceEpoch(time.get<qint64>());
      } else if (!time.is_null()) {
        when = QDateTime::fromString(textOf(time), Qt::ISODateWithMs);
        if (!when.isValid()) when = QDateTime::fromString(textOf(time), Qt::ISODate);
      }
      line = when.isValid() ? QStringLiteral("Scheduled: ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QStringLiteral("Scheduled");
    }
    out += onlineTime.command + center(line, onlineTime.columns) + nl + fontNormal();
  }

  // 13. Delivery address.
  if (kindText == QLatin1String("delivery")) {
    QStringList parts;
    for (const char* key : {"addr1", "addr2", "city"}) {
      const QString part = _s(member(customerData, key));
      if (!part.isEmpty()) parts << part;
    }
    // Trimming removes the blank left over when state or zip is missing, and with both missing the
    // part is empty and dropped, so the joined address has no stray comma.
    const QString stateZip =
        (_s(member(customerData, "state")) + QLatin1Char(' ') + _s(member(customerData, "zip"))).trimmed();
    if (!stateZip.isEmpty()) parts << stateZip;
    if (!parts.isEmpty()) out += center(parts.join(QStringLiteral(", ")), w) + nl;
  }

  // 14. Date line: the time, the printer's tag and the server (or "@station") on one
  // line of at most the paper's width; what does not fit shortens the tag first, then
  // the server's name.
  const QString time = now();
  const QString station = _s(member(config, "station_id"));
  QString server = _cfgBool(config, "print_server_name", true) ? _serverName(ticket, order) : QString();
  // The right-hand side shows the server, or "@station" when there is no server name, or nothing.
  QString right = !server.isEmpty() ? server : !station.isEmpty() ? QStringLiteral("@") + station : QString();
  QString tagOpen;
  QString tagName;
  if (!station.isEmpty()) {
    if (member(config, "is_packing_slip") == Json(true)) {
      const QString packName = _s(member(config, "pack_printer_name"));
      tagOpen = QStringLiteral(" [pack-");
      tagName = packName.isEmpty() ? station : packName;
    } else {
      tagOpen = QStringLiteral(" [receipt-");
      tagName = station;
    }
  }
  // One blank has to separate the two sides, but only when there is a right side.
  const int gap = right.isEmpty() ? 0 : 1;
  const int timeWidth = printWidth(time);
  // A lambda rather than a stored number, because the tag may be shortened or cleared below and
  // its width is needed again afterwards. The 1 is the closing bracket.
  auto tagWidth = [&] { return tagOpen.isEmpty() ? 0 : printWidth(tagOpen) + printWidth(tagName) + 1; };
  if (timeWidth + tagWidth() + gap + printWidth(right) > w && !tagOpen.isEmpty()) {
    // With 48 columns, station "Counter 1" and server "Sam Server" the line needs 19 + 20 + 1 + 10
    // = 50. The name's room is 48 - 19 - 1 - 10 - 10 - 1 = 7, so the tag reads
    // "[receipt-Counter]". On 32 columns the room is negative and the whole tag goes.
    const int nameRoom = w - timeWidth - gap - printWidth(right) - printWidth(tagOpen) - 1;
    if (nameRoom >= 1) {
      tagName = substringByWidth(tagName, nameRoom);
    } else {
      tagOpen.clear();
      tagName.clear();
    }
  }
  if (timeWidth + tagWidth() + gap + printWidth(right) > w) {
    // With the tag gone, "Alexandra Montgomery" on 32 columns gets 32 - 19 - 1 = 12 and prints as
    // "Alexandra Mo". The max keeps the room from going below zero.
    right = substringByWidth(right, std::max(w - timeWidth - tagWidth() - gap, 0));
    // The bold branch below prints server and not right, so the shortened name must be copied
    // back.
    if (!server.isEmpty()) server = right;
  }
  const QString left = time + (tagOpen.isEmpty() ? QString() : tagOpen + tagName + QLatin1Char(']'));
  if (right.isEmpty()) {
    out += left + nl;
  } else if (_cfgBool(config, "bold_server_name", false) && !server.isEmpty()) {
    // The padding is part of the bold text, and bold is switched off only after the line break.
    out += left + boldOn() + padL(server, w - printWidth(left)) + nl + boldOff();
  } else {
    out += padR(left, w - printWidth(right)) + right + nl;
  }

  // 15. Items.
  rule(QStringLiteral("-"));
  // The size command is sent once, before the loop. _buildDetailLines therefore has to return to
  // the item size after a modifier or second language printed at another size, or the following
  // items would change size.
  out += item.command;
  const bool itemBold = _cfgBool(config, "item_bold", false);
  if (itemBold) out += boldOn();
  const Json& details = member(data, "details");
  // Anything but an array prints no items; the two rules still frame the empty block.
  if (details.is_array())
    for (const Json& detail : details)
      if (!receipt_rules::repeatsCustomerNote(detail, note)) _buildDetailLines(out, detail, config, item.columns);
  if (itemBold) out += boldOff();
  // Back to normal before the closing rule, which is as wide as the paper in normal characters.
  out += fontNormal();
  rule(QStringLiteral("-"));

  // 16. Sums.
  const double sub = _moneyNum(member(order, "sub_total"));
  const double tax = _moneyNum(member(member(order, "tax"), "total"));
  const double fee = _moneyNum(member(member(order, "fee"), "total"));
  const double grat = _moneyNum(member(member(order, "grat"), "total"));
  const double disc = _moneyNum(member(member(order, "disc"), "total"));
  double grand = _moneyNum(member(order, "grand_total"));
  // Discounts are stored either signed or as an amount; both reduce the total.
  if (grand == 0) grand = sub + tax + fee + grat - std::abs(disc);
  // The bracketed count appears only from 1 up, so a ticket without countable items reads plain
  // "Subtotal".
  const int count = _itemCount(details);
  out += sumLine(count >= 1 ? QStringLiteral("[ %1 ] Subtotal").arg(count) : QStringLiteral("Subtotal"),
                 _fmt(currency, sub), w);
  if (fee != 0) out += sumLine(QStringLiteral("Fee"), _fmt(currency, fee), w);
  // The cents an even split's ticket gives or takes so the tickets come to the check.
  if (const double round = _moneyNum(member(order, "split_round")); round != 0)
    out += sumLine(QStringLiteral("Split Rounding"), _fmt(currency, round), w);
  // Hiding the tax line does not take the tax out of the grand total.
  if (_cfgBool(config, "print_tax", true) && tax != 0) {
    QString taxLabel = QStringLiteral("Tax");
    // The rate is stored as a fraction: 0.08 prints as "Tax (8.00%)". Text that is not a number
    // becomes 0, and the label then stays without a rate.
    const double rate = parseDouble(textOf(member(order, "tax_rate")).toStdString()).value_or(0);
    if (_cfgBool(config, "print_tax_rate", false) && rate > 0)
      taxLabel = QStringLiteral("Tax (") + QString::number(rate * 100, 'f', 2) + QStringLiteral("%)");
    out += sumLine(taxLabel, _fmt(currency, tax), w);
  }
  if (grat != 0) {
    const bool bold = _cfgBool(config, "bold_grat", false);
    out += (bold ? boldOn() : QString()) + sumLine(QStringLiteral("Gratuity"), _fmt(currency, grat), w) +
           (bold ? boldOff() : QString());
  }
  // _fmt puts the sign behind the currency, as in "$-1.00", so the amount is made positive and the
  // minus is written in front: "-$2.00".
  if (disc != 0)
    out += padL(QStringLiteral("Discount"), w - 10) + padL(QLatin1Char('-') + _fmt(currency, std::abs(disc)), 10) + nl;

  // 17. Cash-discount block, or the grand total.
  const double cdDollar = _moneyNum(member(order, "cd_dollar"));
  // The block replaces the grand total line instead of adding to it. It needs the order's own
  // flag, a positive amount and the setting, and it can be held back while the facts say the
  // ticket is unpaid.
  const bool cdBlock = member(order, "enable_cd") == Json(true) && cdDollar > 0 && _cfgBool(config, "print_cd_cash", true) &&
                       !(_cfgBool(config, "unpaid_no_cd_str", false) && member(facts, "unpaid") == Json(true));
  if (cdBlock) {
    const bool bold = _cfgBool(config, "cd_cash_bold", true);
    // Sets and resets its own size, so the fee line that may stand between two price lines comes
    // out at normal size.
    auto priceLine = [&](const QString& labelText, const Json& amount) {
      out += cdCash.command + (bold ? boldOn() : QString()) + sumLine(labelText, _fmt(currency, _moneyNum(amount)), cdCash.columns) +
             (bold ? boldOff() : QString()) + fontNormal();
    };
    const QString cashText = textOf(member(order, "cd_cash_text")).isEmpty() ? QStringLiteral("Pay by Cash")
                                                                          : textOf(member(order, "cd_cash_text"));
    const bool cashPrices = _cfgBool(config, "print_cd_cash_price", true);
    rule(QStringLiteral("-"));
    // Two ways to show the same difference. This one lists cd_dollar as a discount above both
    // prices; the other puts it as a fee between them, so cash 16.20, fee 0.60 and credit 16.80
    // read as a sum. Both prices come from the order and are not worked out here.
    if (member(order, "is_cd2") == Json(true)) {
      if (_cfgBool(config, "print_cd_applied", true) && _cfgBool(config, "print_cd_str", true)) {
        const bool boldStr = _cfgBool(config, "bold_cd_str", false);
        const QString cdText =
            textOf(member(order, "cd_text")).isEmpty() ? QStringLiteral("Cash Discount") : textOf(member(order, "cd_text"));
        out += (boldStr ? boldOn() : QString()) + padR(cdText, w - 10) +
               padL(QLatin1Char('-') + _fmt(currency, cdDollar), 10) + nl + (boldStr ? boldOff() : QString());
      }
      if (cashPrices) {
        priceLine(cashText, member(order, "pay_by_cash"));
        priceLine(QStringLiteral("Pay by Credit"), member(order, "pay_by_credit"));
      }
    } else {
      if (cashPrices) priceLine(cashText, member(order, "pay_by_cash"));
      if (_cfgBool(config, "print_cd_fee", true)) {
        const QString feeText = textOf(member(order, "cd_fee_text")).isEmpty() ? QStringLiteral("Credit Card Fee")
                                                                           : textOf(member(order, "cd_fee_text"));
        out += sumLine(feeText, _fmt(currency, cdDollar), w);
      }
      if (cashPrices) priceLine(QStringLiteral("Pay by Credit"), member(order, "pay_by_credit"));
    }
    rule(QStringLiteral("="));
  } else if (_cfgBool(config, "print_grand_total", true)) {
    // Uses the size set for the cash prices, so the closing amount looks alike with or without the
    // cash-discount block.
    out += cdCash.command + boldOn() + sumLine(QStringLiteral("Grand Total"), _fmt(currency, grand), cdCash.columns) +
           boldOff() + fontNormal();
    rule(QStringLiteral("="));
  }

  // 18. Payments.
  const Json& pays = member(data, "pay");
  // Packing slips leave out payments, and a ticket with no payments gets no heading either.
  if (!packing && pays.is_array() && !pays.empty()) {
    const int p = payInfo.columns;
    const bool bold = _cfgBool(config, "pay_info_bold", false);
    out += payInfo.command;
    if (bold) out += boldOn();
    out += QStringLiteral("Payments:\n");
    for (const Json& pay : pays) {
      if (!pay.is_object()) continue;
      const QString method = _s(member(pay, "method"));
      // A payment counts as voided through its action, in any letter case, or through its flag.
      const bool voided = textOf(member(pay, "action")).toUpper() == QLatin1String("VOID") || member(pay, "voided") == Json(true);
      const double amount = _moneyNum(member(pay, "amount"));
      const double tip = _moneyNum(member(pay, "tip"));
      // A zero amount is skipped unless it was voided; a voided payment still prints, with "$0.00"
      // behind its mark.
      if (amount == 0 && !voided) continue;
      const QString labelText = voided ? QStringLiteral("[VOID]: ") + method : method;
      // A tip turns one line into three: 20.00 with a 3.00 tip prints the amount, "+ Tip" and "=
      // Total" 23.00.
      if (tip > 0) {
        out += payLine(QStringLiteral("  ") + labelText, amount, p);
        out += payLine(QStringLiteral("    + Tip"), tip, p);
        out += payLine(QStringLiteral("    = Total"), amount + tip, p);
      } else {
        out += payLine(labelText, amount, p);
      }
      if (method.toUpper() == QLatin1String("GIFTCARD"))
        out += payLine(QStringLiteral("    Balance"), _moneyNum(member(member(pay, "ext_info"), "new_balance")), p);
    }
    if (bold) out += boldOff();
    out += fontNormal();
  }

  // 19. Suggested tips.
  const std::vector<double> presets = _tipPresetPercents(config);
  if (!packing && _cfgBool(config, "tip_prompt_on_receipt", false) && grand > 0 && !presets.empty()) {
    // Without tax the base is 21.60 - 1.60 = 20.00, and 15% gives 3.00; with tax it is 21.60 and
    // gives 3.24. std::clamp needs its upper bound to be no less than the lower one, which the
    // check for grand > 0 ensures. The total adds the tip to the full amount either way.
    const double base = _cfgBool(config, "tip_include_tax", false) ? grand : std::clamp(grand - tax, 0.0, grand);
    out += nl;
    struct Row {
      QString percent, tip, total;
    };
    // The rows are collected first because the width of each column is known only after the last
    // preset. Padding every row to these widths makes the rows equally long, so centring keeps the
    // columns aligned.
    std::vector<Row> rows;
    qsizetype widths[3] = {0, 0, 0};
    for (const double preset : presets) {
      // The presets are fractions, so 0.15 is multiplied by 100 and rounded to print as "15%".
      Row r{QString::number(std::llround(preset * 100)) + QLatin1Char('%'),
            QStringLiteral("Tip ") + currency + QString::number(base * preset, 'f', 2),
            QStringLiteral("Total ") + currency + QString::number(grand + base * preset, 'f', 2)};
      widths[0] = std::max(widths[0], r.percent.size());
      widths[1] = std::max(widths[1], r.tip.size());
      widths[2] = std::max(widths[2], r.total.size());
      rows.push_back(r);
    }
    for (const Row& r : rows)
      out += center(r.percent.leftJustified(widths[0]) + QStringLiteral("  ") + r.tip.rightJustified(widths[1]) +
                        QStringLiteral("  ") + r.total.rightJustified(widths[2]),
                    w) +
             nl;
    out += nl;
  }

  // 20. Footer and QR markers.
  if (!_cfgBool(config, "_skip_cust_footer", false)) {
    out += nl + center(_cfgStr(config, "cust_trailer", QStringLiteral("Thank You Very Much!")), w) + nl + nl;
    const Json& kinds = member(config, "tip_qr_kinds");
    // A missing or empty list means every kind of order gets the tip code; otherwise the ticket's
    // kind must be in the list, spelled the same.
    bool kindWanted = !kinds.is_array() || kinds.empty();
    if (kinds.is_array())
      for (const Json& k : kinds)
        if (k.is_string() && QString::fromStdString(k.get<std::string>()) == textOf(member(ticket, "kind"))) kindWanted = true;
    // The link is built here only to see whether there is one: without it, the invitation to scan
    // would stand above nothing.
    if (_cfgBool(config, "tip_qr", false) && !packing && kindWanted && !_buildTipQrUrl(ticket, config).isEmpty())
      out += center(_cfgStr(config, "tip_qr_text", QStringLiteral("Scan to add tip")), w) + QStringLiteral("\n[TIPQR]\n\n");
    if (!_cfgStr(config, "cust_qr").isEmpty()) out += QStringLiteral("[QR]\n\n");
  }

  // 21. The card slips of the ticket's terminal payments.
  if (!packing && !_cfgBool(config, "_skip_appended_merchant", false)) {
    const QString gateway = _cfgBool(config, "include_all_merchant_copy", false) ? QString() : QStringLiteral("PAX");
    const std::vector<Json> records = _merchantRecordsFromPayments(ticket, true, true, gateway);
    SlipOptions options;
    // The store header already stands at the top of this receipt, so the slips below it go
    // without.
    options.includeStoreHeader = false;
    const QString slips = records.empty() ? QString() : _buildMerchantSlipFromRecords(records, config, tax, options);
    // The divider depends on the slip text itself, so records that produce no text leave no empty
    // section at the end.
    if (!slips.isEmpty()) out += hr(w, QStringLiteral("=")) + nl + nl + slips;
  }
  return out;
}

}  // namespace kestrio
