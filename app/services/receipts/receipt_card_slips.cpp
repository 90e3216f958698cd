// Card payment slips: one block per card payment with the terminal's data, the amount,
// the tip (paid, or lines to fill in with suggestions), the signature and the copy label.
#include <cmath>

#include "app/services/receipts/receipt_printer.h"
#include "app/utils/string_utils.h"
#include "app/state/settings_values.h"

namespace kestrio {

using settings::member;
namespace {

// Reads a record field as text; the slip builder and signatureRaster go through it for the
// record's text fields.
QString str(const Json& record, const char* key) { return ReceiptPrinter::textOf(member(record, key)); }

}  // namespace

// Reads data.order.tax.total. On a slip this only affects the suggested tips, and only when
// tip_include_tax is on.
double ReceiptPrinter::_orderTax(const Json& ticket) {
  return _moneyNum(member(member(member(member(ticket, "data"), "order"), "tax"), "total"));
}

// Flattens each card payment that _creditPayments selects into one record, so that the slip
// builder, keepPayment and signatureRaster need not know how a ticket is nested. The total is
// worked out here: an amount of 20 with a tip of 3 gives 23. The two flags pass through to the
// selection; the merchant copy sets both and the customer copy neither.
std::vector<Json> ReceiptPrinter::_merchantRecordsFromPayments(const Json& ticket, bool allStatuses, bool voidedToo,
                                                               const QString& gateway) {
  std::vector<Json> records;
  for (const Json& pay : _creditPayments(ticket, gateway, allStatuses, voidedToo)) {
    const Json& ext = member(pay, "ext_info");
    const double amount = _moneyNum(member(pay, "amount"));
    const double tip = _moneyNum(member(pay, "tip"));
    // The terminal's reference number comes first and the transaction id stands in when it is
    // empty. keepPayment compares the requested payment id with this value, so changing the order
    // also changes which id finds a payment.
    QString ref = _s(member(ext, "reference_number"));
    if (ref.isEmpty()) ref = _s(member(pay, "trans_id"));
    QString gw = _s(member(pay, "gateway"));
    if (gw.isEmpty()) gw = _s(member(pay, "gw_kind"));
    // Only a string is kept as a signature; anything else is stored as null.
    const Json& signature = member(ext, "signature");
    records.push_back(Json{{"amount", amount},
                           {"tip", tip},
                           {"total", amount + tip},
                           {"action", _s(member(pay, "action")).toStdString()},
                           {"card_type", _s(member(pay, "card_type")).toStdString()},
                           {"last4", _s(member(pay, "last4")).toStdString()},
                           {"auth_code", _s(member(ext, "approval_code")).toStdString()},
                           {"ref_num", ref.toStdString()},
                           {"entry", _s(member(pay, "entry_mode")).toStdString()},
                           {"status", _s(member(pay, "status")).toStdString()},
                           {"voided", member(pay, "voided") == Json(true)},
                           {"gateway", gw.toStdString()},
                           {"customer_name", _s(member(member(ticket, "facts"), "customer_name")).toStdString()},
                           {"created_at", _s(member(pay, "created_at")).toStdString()},
                           {"signature", signature.is_string() ? signature : Json()},
                           {"daily_seq", member(ticket, "daily_seq")}});
  }
  return records;
}

// Builds the slip as printer text with size and bold commands inside. Pictures are left as the
// markers [SIG] and [QR], which the sending step deals with. Without records the text is empty,
// and both callers report that as nothing to print.
QString ReceiptPrinter::_buildMerchantSlipFromRecords(const std::vector<Json>& records, const ReceiptConfig& config,
                                                      double tax, const SlipOptions& options) {
  if (records.empty()) return {};
  const int w = columns();
  const QString nl = QStringLiteral("\n");
  const QString currency = _cfgStr(config, "currency", QStringLiteral("$"));
  // Width of the column for the fill-in lines: a third of the paper plus 4, so 20 on 48 columns
  // and 15 on 32. std::clamp needs its lower bound not to exceed the upper one, so columns() must
  // be at least 20.
  const int v = std::clamp(static_cast<int>(std::lround(w / 3.0)) + 4, 12, w - 8);
  const QString amountSize = _cfgFont(config);
  QString out;
  // A change of size takes two calls: setScale changes this object, while sizeCommand only returns
  // the command that goes into the text. Leaving one out would put the two out of step.
  auto reset = [&] {
    out += boldOff();
    setScale(1);
    out += sizeCommand(1);
  };
  // The minus goes before the currency sign, so -5 prints as -$5.00.
  auto money = [&](double x) { return (x < 0 ? QStringLiteral("-") : QString()) + currency + QString::number(std::abs(x), 'f', 2); };
  // A row with an empty value is left out entirely. A value that fits is pushed to the right edge
  // with at least one space before it; a longer one loses its end. On 32 columns "Act/TransId"
  // leaves 32 - 11 - 1 = 20 characters.
  auto line = [&](const QString& label, const QString& value) {
    if (value.isEmpty()) return;
    if (label.size() + 1 + value.size() <= w) {
      out += padR(label, w - static_cast<int>(value.size())) + value + nl;
    } else {
      out += label + QLatin1Char(' ') + value.left(w - label.size() - 1) + nl;
    }
  };
  // The dollar sign and v - 2 underscores are one short of the column, which keeps a space after
  // the label side. On 48 columns that is 28 for the label, a space, the sign and 18 underscores.
  auto tipLine = [&](const QString& label) {
    out += padR(label, w - v) + padL(QStringLiteral("$") + QString(v - 2, QLatin1Char('_')), v) + nl;
  };
  // Leaves the large bold style switched on, so each use has to be followed by reset().
  auto large = [&](const QString& text) {
    setScale(2);
    out += sizeCommand(2) + boldOn() + center(text, w);
  };
  const std::vector<double> presets = _tipPresetPercents(config);

  for (std::size_t i = 0; i < records.size(); ++i) {
    const Json& r = records[i];
    if (i > 0) out += nl + hr(w, QStringLiteral("=")) + nl;
    const QString action = str(r, "action").toUpper();
    const bool declined = str(r, "status").toUpper() == QLatin1String("DECLINED");
    const bool voided = member(r, "voided") == Json(true) || action == QLatin1String("VOID");
    const bool refund = action == QLatin1String("REFUND") || action == QLatin1String("RETURN");
    if (options.includeStoreHeader) {
      out += buildStoreHeader(member(config, "store").is_object() ? config.at("store") : Json::object(),
                              _cfgBool(config, "print_phone", true));
      // Sets the scale again so that the rest of the slip does not depend on what the store header
      // left behind.
      setScale(1);
    }
    // Declined wins over voided and voided over refund, so a voided refund is headed VOID. The
    // amount block and the closing sentence below test in the same order and have to stay in step
    // with this one.
    const QString banner = declined ? QStringLiteral("** DECLINED **")
                           : voided ? QStringLiteral("** VOID **")
                           : refund ? QStringLiteral("** REFUND **")
                                    : QString();
    if (!banner.isEmpty()) {
      out += nl;
      large(banner);
      out += nl;
      reset();
      out += nl;
    }
    const QString seq = str(r, "daily_seq");
    // A daily number of -1 means that none was given, and it is not printed.
    if (options.showDailySeq && !seq.isEmpty() && seq != QLatin1String("-1")) {
      large(QStringLiteral("#") + seq);
      out += nl;
      reset();
    }
    if (!options.skipSummary) {
      // Empty parts are dropped before joining, so a card type without last digits prints no
      // trailing bar. When both are empty the result is empty too, and line() skips the row.
      auto joined = [](const QStringList& parts) {
        QStringList kept;
        for (const QString& p : parts)
          if (!p.isEmpty()) kept << p;
        return kept.join(QLatin1Char('|'));
      };
      line(QStringLiteral("Date/Time"), str(r, "created_at"));
      line(QStringLiteral("Act/TransId"), joined({action, str(r, "ref_num")}));
      line(QStringLiteral("Card#"), joined({str(r, "card_type"), str(r, "last4")}));
      line(QStringLiteral("Card Name"), str(r, "card_type"));
      line(QStringLiteral("Cust. Name"), str(r, "customer_name"));
      line(QStringLiteral("Status"), str(r, "status"));
      line(QStringLiteral("Auth"), str(r, "auth_code"));
      line(QStringLiteral("Entry"), str(r, "entry"));
    }
    const double amount = _moneyNum(member(r, "amount"));
    const double tip = _moneyNum(member(r, "tip"));
    const double total = _moneyNum(member(r, "total"));
    // The marker must stay exactly as _sendMerchantSlipWithSignature looks for it, followed by a
    // line break. Without a stored signature a line to sign on is printed instead.
    const QString sig = str(r, "signature").isEmpty() ? QStringLiteral("Signature: ") + QString(26, QLatin1Char('_'))
                                                      : QStringLiteral("[SIG]");
    auto amountLine = [&] { line(QStringLiteral("Amount"), money(amount)); };
    // Called only for a tip above zero, so the tip needs no sign handling. Bold starts after the
    // tip row to make the total stand out, and reset() ends both the bold and the amount size.
    auto paidTip = [&] {
      out += amountSize;
      amountLine();
      line(QStringLiteral("Tip"), currency + QString::number(tip, 'f', 2));
      out += boldOn();
      line(QStringLiteral("Total"), money(total));
      reset();
      out += nl;
    };
    auto boldAmount = [&] {
      out += amountSize + boldOn();
      amountLine();
      reset();
    };
    // Declined and voided payments get no signature, since there is nothing to agree to. A refund
    // is signed but shows no tip, and a payment with a tip already paid shows it with the total.
    // Only the last branch leaves the tip open for the guest to fill in.
    if (declined) {
      boldAmount();
      out += nl;
    } else if (voided && tip > 0) {
      paidTip();
    } else if (voided) {
      boldAmount();
      out += nl;
    } else if (refund) {
      boldAmount();
      out += nl + sig + nl + nl;
    } else if (tip > 0) {
      paidTip();
      out += sig + nl + nl;
    } else {
      boldAmount();
      if (_cfgBool(config, "tip_prompt", true)) {
        // This setting removes only the two blank lines for tip and total; the signature and the
        // suggestions below still print.
        if (!_cfgBool(config, "no_tip_line", false)) {
          out += nl;
          tipLine(QStringLiteral("Tip"));
          out += nl;
          tipLine(QStringLiteral("Total"));
          out += nl;
        }
        out += sig + nl + nl;
        if (_cfgBool(config, "tip_prompt_with_checkbox", true) && !presets.empty() && amount > 0) {
          // The percentage may be taken on the amount with tax, but the tip is added to the amount
          // alone. For 20.00 with 1.60 tax and 18%, the base is 21.60, the tip 3.89 and the total
          // 23.89; without the tax they are 3.60 and 23.60.
          const double base = amount + (_cfgBool(config, "tip_include_tax", false) ? tax : 0);
          struct Row {
            QString percent, tip, total;
          };
          std::vector<Row> rows;
          qsizetype c0 = 0, c1 = 0, c2 = 0;
          for (const double p : presets) {
            // The percentage is rounded, not cut, because a preset such as 0.29 times 100 comes
            // out just below 29 in floating point.
            Row row{QString::number(std::llround(p * 100)) + QLatin1Char('%'),
                    QStringLiteral("Tip ") + currency + QString::number(base * p, 'f', 2),
                    QStringLiteral("Total ") + currency + QString::number(amount + base * p, 'f', 2)};
            c0 = std::max(c0, row.percent.size() + 2);
            c1 = std::max(c1, row.tip.size());
            c2 = std::max(c2, row.total.size());
            rows.push_back(row);
          }
          // A second pass is needed because the column widths are known only after all rows are
          // made. Rows padded to equal widths also centre alike, which keeps the boxes under each
          // other.
          for (const Row& row : rows)
            out += center(boldOn() + QStringLiteral("□") + boldOff() + QLatin1Char(' ') + row.percent.leftJustified(c0 - 2) +
                              QStringLiteral("  ") + row.tip.rightJustified(c1) + QStringLiteral("  ") +
                              row.total.rightJustified(c2),
                          w) +
                   nl;
        }
      } else {
        out += nl + sig + nl + nl;
      }
    }
    out += nl;
    // A declined payment has no closing sentence, and the empty text also skips its blank lines.
    const QString closing = declined ? QString()
                            : voided ? QStringLiteral("Transaction voided.")
                            : refund ? QStringLiteral("Refund processed.")
                                     : QStringLiteral("I agree to pay the above amount!");
    if (!closing.isEmpty()) out += center(closing, w) + nl + nl;
    out += boldOn() + center(options.copyLabel, w) + boldOff() + nl + nl;
  }
  // The footer comes once, after the last payment, and depends on the exact label that
  // printCustomerCopy sets. The [QR] marker is written under the same condition under which that
  // method draws the code.
  if (options.copyLabel == QLatin1String("CUSTOMER COPY")) {
    out += center(_cfgStr(config, "cust_trailer", QStringLiteral("Thank You Very Much!")), w) + nl + nl;
    if (!_cfgStr(config, "cust_qr").isEmpty()) out += QStringLiteral("[QR]\n\n");
  }
  out += nl;
  return out;
}

// Gives the picture of the first record that has a signature. No signature, malformed base64 and
// an image that cannot be drawn all return nothing, so the caller cannot tell them apart and
// prints without one.
std::optional<QByteArray> ReceiptPrinter::signatureRaster(const std::vector<Json>& records) const {
  for (const Json& r : records) {
    const QString encoded = str(r, "signature");
    if (encoded.isEmpty()) continue;
    // Only the first signature is tried; a bad one prints the slip without it.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    RasterResult drawn = renderSignatureRaster(*decoded);
    if (!drawn.ok()) return std::nullopt;
    return std::move(drawn).value();
  }
  return std::nullopt;
}

QCoro::Task<PrintResult> ReceiptPrinter::_sendMerchantSlipWithSignature(QString text, std::vector<Json> records,
                                                                        std::optional<QByteArray> qrRaster) {
  // Nothing is decoded unless the slip has a place for the signature, so declined and voided
  // payments never reach the drawing step.
  const std::optional<QByteArray> signature =
      text.contains(QLatin1String("[SIG]")) ? signatureRaster(records) : std::nullopt;
  if (signature) {
    QCoro::Task<PrintResult> sent = sendRawTextWithSignatureRaster(text, *signature, qrRaster);
    co_return co_await std::move(sent);
  }
  // No usable picture: the marker goes together with its line break, so neither the word nor an
  // empty line in its place is printed. Text without a marker is unchanged.
  text.remove(QStringLiteral("[SIG]\n"));
  MarkerRasters rasters;
  rasters.qrRaster = std::move(qrRaster);
  QCoro::Task<PrintResult> sent = sendRawTextWithVoidRasterStrike(text, rasters);
  co_return co_await std::move(sent);
}

namespace {

// Shares the noPrinter outcome with a missing printer, so a caller that goes by the outcome alone
// treats both alike; only the message tells them apart.
PrintResult nothingToPrint() {
  return PrintResult::failure(PrintOutcome::noPrinter, "No card payment to print on the slip");
}

// Without an id every record stays. An id that matches no reference empties the list, which the
// callers then report as nothing to print.
void keepPayment(std::vector<Json>& records, const std::optional<QString>& paymentId) {
  if (!paymentId || records.empty()) return;
  std::erase_if(records, [&](const Json& r) { return ReceiptPrinter::textOf(member(r, "ref_num")) != *paymentId; });
}

}  // namespace

QCoro::Task<PrintResult> ReceiptPrinter::printMerchantCopy(Json ticket, ReceiptConfig config,
                                                           std::optional<QString> paymentId, bool showDailySeq) {
  // The merchant's copy covers declined and voided payments as well, which is what the banners in
  // the slip builder are for.
  std::vector<Json> records = _merchantRecordsFromPayments(ticket, true, true);
  keepPayment(records, paymentId);
  if (records.empty()) co_return nothingToPrint();
  SlipOptions options;
  options.showDailySeq = showDailySeq;
  QString text = _buildMerchantSlipFromRecords(records, config, _orderTax(ticket), options);
  if (text.isEmpty()) co_return nothingToPrint();
  if (_cfgBool(config, "print_order_on_merchant_pay_slip", false)) {
    // The flags go on a copy, since the slip itself was built from the caller's configuration. The
    // first keeps the receipt from adding a merchant slip of its own, which would print it twice;
    // the second leaves out the customer footer.
    ReceiptConfig receipt = config;
    receipt["_skip_appended_merchant"] = true;
    receipt["_skip_cust_footer"] = true;
    // The receipt comes first and the slip after a rule, in one text, so both go out as a single
    // print job.
    text = _buildReceipt(ticket, receipt) + hr(columns(), QStringLiteral("=")) + QStringLiteral("\n\n") + text;
  }
  QCoro::Task<PrintResult> sent = _sendMerchantSlipWithSignature(std::move(text), std::move(records), std::nullopt);
  co_return co_await std::move(sent);
}

QCoro::Task<PrintResult> ReceiptPrinter::printCustomerCopy(Json ticket, ReceiptConfig config,
                                                           std::optional<QString> paymentId, bool showDailySeq) {
  std::vector<Json> records = _merchantRecordsFromPayments(ticket, false, false);
  keepPayment(records, paymentId);
  if (records.empty()) co_return nothingToPrint();
  SlipOptions options;
  options.copyLabel = QStringLiteral("CUSTOMER COPY");
  options.showDailySeq = showDailySeq;
  options.skipSummary = _cfgBool(config, "skip_cust_pay_summary", false);
  QString text = _buildMerchantSlipFromRecords(records, config, _orderTax(ticket), options);
  if (text.isEmpty()) co_return nothingToPrint();
  // The code is drawn before anything is sent. A failure here ends the print with the drawing's
  // own error, unlike a bad signature, which is only left out.
  std::optional<QByteArray> qr;
  const QString custQr = _cfgStr(config, "cust_qr");
  if (!custQr.isEmpty()) {
    RasterResult drawn = renderQrRaster(custQr);
    if (!drawn.ok()) co_return PrintResult::failure(drawn.outcome(), drawn.message());
    qr = std::move(drawn).value();
  }
  QCoro::Task<PrintResult> sent = _sendMerchantSlipWithSignature(std::move(text), std::move(records), std::move(qr));
  co_return co_await std::move(sent);
}

}  // namespace kestrio
