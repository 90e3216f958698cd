// The PDF receipt's content: what the order holds, in the order it prints, laid out and
// written by the receipt writer the backend's guest receipt uses too.
#include "app/services/receipts/pdf_receipt_service.h"

#include "receipt_pdf/receipt_pdf.h"

#include <qrencode.h>

#include <cmath>

#include "app/domain/orders/order_kinds.h"
#include "app/l10n/app_localizations.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/printers_settings_session.h"
#include "app/utils/string_utils.h"
#include "app/state/settings_values.h"

namespace kestrio {

using settings::member;
namespace {

using receipt_pdf::kBold;
using receipt_pdf::kHeader;
using receipt_pdf::kMedium;
using receipt_pdf::kNormal;
using receipt_pdf::Style;

std::string utf8(const QString& text) { return text.toStdString(); }

// A stored text as the PDF shows it: every script kept, control characters as "?".
QString shown(const Json& value) { return value.is_null() ? QString() : withoutControls(ReceiptPrinter::textOf(value)); }

class PdfReceiptBuilder {
 public:
  PdfReceiptBuilder(const ReceiptConfig& config, QString publicWebBase)
      : config_(config), publicWebBase_(std::move(publicWebBase)) {}

  QByteArray buildReceipt(const Json& order, const QDateTime& now);

 private:
  QString cfgStr(const char* key, const QString& fallback = {}) const { return ReceiptPrinter::_cfgStr(config_, key, fallback); }
  bool cfgBool(const char* key, bool fallback) const { return ReceiptPrinter::_cfgBool(config_, key, fallback); }
  QString money(double v) const { return cfgStr("currency", QStringLiteral("$")) + QString::number(v, 'f', 2); }

  void gap(double h) { receipt_.gap(h); }
  void centered(const QString& text, const Style& s) { receipt_.centred(utf8(text), s); }
  void left(const QString& text, const Style& s) { receipt_.left(utf8(text), s); }
  void sumLine(const QString& label, const QString& value, const Style& s = kNormal) {
    receipt_.pair(utf8(label), utf8(value), s);
  }
  void rule(double thickness) { receipt_.rule(thickness); }
  void row(double indent, double qtyBox, const QString& qty, const QString& label, const QString& price, bool struck,
           bool centreVertically) {
    receipt_.row(indent, qtyBox, utf8(qty), utf8(label), utf8(price), struck, centreVertically);
  }
  void qr(const QString& data) {
    const QByteArray bytes = data.toUtf8();
    QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     0, QR_ECLEVEL_L);
    if (!code) return;
    std::vector<std::vector<bool>> dark(static_cast<std::size_t>(code->width),
                                        std::vector<bool>(static_cast<std::size_t>(code->width)));
    for (int r = 0; r < code->width; ++r)
      for (int c = 0; c < code->width; ++c) dark[r][c] = code->data[r * code->width + c] & 1;
    QRcode_free(code);
    receipt_.modules(dark, 100);
  }

  void storeHeader(const Json& order);
  void detailItem(const Json& line);
  void mods(const Json& line);

  const ReceiptConfig& config_;
  QString publicWebBase_;
  receipt_pdf::Receipt receipt_;
};

QString pdfQty(const Json& count) {
  const double value = count.is_null() ? 1 : parseDouble(ReceiptPrinter::textOf(count).toStdString()).value_or(1);
  const double r = std::round(value);
  if (std::abs(value - r) < 0.001) return QString::number(static_cast<long long>(r));
  if (value >= 1) {
    QString out = QString::number(value, 'f', 2);
    while (out.endsWith(QLatin1Char('0'))) out.chop(1);
    if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    return out;
  }
  static const std::pair<double, const char*> kFractions[] = {
      {0.5, "1/2"}, {0.333, "1/3"}, {0.667, "2/3"}, {0.25, "1/4"}, {0.75, "3/4"}};
  for (const auto& [fraction, label] : kFractions)
    if (std::abs(value - fraction) < 0.01) return QString::fromLatin1(label);
  return QString::number(value, 'f', 2);
}

void PdfReceiptBuilder::storeHeader(const Json& order) {
  Json store = member(config_, "store").is_object() ? config_.at("store") : Json::object();
  if (member(member(order, "data"), "store").is_object()) {
    Json merged = order.at("data").at("store");
    for (const auto& [key, value] : store.items())
      if (!ReceiptPrinter::textOf(value).isEmpty()) merged[key] = value;
    store = std::move(merged);
  }
  auto field = [&](const char* key) { return shown(member(store, key)); };
  auto joined = [](const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
      if (!p.isEmpty()) kept << p;
    return kept.join(QLatin1Char(' '));
  };
  centered(field("name"), kHeader);
  if (cfgBool("print_phone", true) && !field("phone").isEmpty()) centered(QStringLiteral("Tel: ") + field("phone"), kNormal);
  if (const QString street = joined({field("addr1"), field("addr2")}); !street.isEmpty()) centered(street, kNormal);
  if (const QString place = joined({field("city"), field("state"), field("zip")}); !place.isEmpty()) centered(place, kNormal);
  gap(4);
}

void PdfReceiptBuilder::detailItem(const Json& line) {
  if (!line.is_object()) return;
  const QString kind = ReceiptPrinter::textOf(member(line, "kind"));
  const bool voided = ReceiptPrinter::_isDeleteOrVoid(ReceiptPrinter::textOf(member(line, "status")));
  const double unit = ReceiptPrinter::_moneyNum(member(line, "unit_price"));
  const Json& subValue = member(line, "sub_total");
  const double total = subValue.is_null() ? 0 : ReceiptPrinter::_numOrNull(subValue).value_or(unit);
  if (unit == 0 && member(line, "no_zero_mod_print") == Json(true)) return;
  if (voided && !cfgBool("print_void_item", false)) return;
  if (kind == QLatin1String("SEPARATOR")) {
    rule(0.3);
    return;
  }
  QString price;
  if (!(cfgBool("no_print_zero_items", false) && unit == 0))
    price = QString::number(cfgBool("print_subtotal", false) ? total : unit, 'f', 2);
  QString label;
  if (kind == QLatin1String("NOTE")) label += QStringLiteral("[Note] ");
  if (voided) label += QStringLiteral("[VOID] ");
  label += shown(member(line, "name"));
  if (member(line, "togo") == Json(true)) label += QStringLiteral(" [togo]");
  label += ReceiptPrinter::_extraDollar(line) + ReceiptPrinter::_buildItemDiscountLabel(line);
  row(0, 20, pdfQty(member(line, "count")), label, price, voided, false);
  mods(line);
}

void PdfReceiptBuilder::mods(const Json& line) {
  const Json& modsList = member(line, "mods");
  const bool useMods = modsList.is_array() && !modsList.empty();
  const Json& list = useMods ? modsList : member(line, "subs");
  if (!list.is_array()) return;
  const bool skipZero = member(line, "no_zero_mod_print") == Json(true);
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    const Json& mod = useMods && member(element, "node").is_object() ? element.at("node") : element;
    const bool voided = ReceiptPrinter::_isDeleteOrVoid(ReceiptPrinter::textOf(member(mod, "status")));
    if (voided && !cfgBool("print_void_item", false)) continue;
    const double price = ReceiptPrinter::_modUnitPrice(mod);
    if (price == 0 && skipZero) continue;
    const QString priceText = cfgBool("print_mod_price", true) && price > 0 ? QString::number(price, 'f', 2) : QString();
    const Json& count = member(mod, "count");
    const double n = count.is_null() ? 1 : ReceiptPrinter::_numOrNull(count).value_or(0);
    const QString qty = n > 1 ? pdfQty(count) : QString();
    row(24, 16, qty, (voided ? QStringLiteral("[VOID] ") : QString()) + shown(member(mod, "name")), priceText,
        voided, true);
  }
}

QByteArray PdfReceiptBuilder::buildReceipt(const Json& order, const QDateTime& now) {
  const Json& data = member(order, "data");
  const Json& ord = member(data, "order");
  const Json& details = member(data, "details");
  const Json& pays = member(data, "pay");
  const Json& customer = member(data, "customer");
  storeHeader(order);

  const QString kind = shown(member(order, "kind"));
  const QString seq = shown(member(order, "daily_seq"));
  QString split;
  const Json& idx = member(order, "split_idx");
  const Json& count = member(order, "split_count");
  if (idx.is_number_integer() && count.is_number_integer() && count.get<int>() > 0)
    split = QStringLiteral(" [%1/%2]").arg(idx.get<int>() + 1).arg(count.get<int>());
  if (!kind.isEmpty() || !seq.isEmpty() || !split.isEmpty()) {
    QString label = ReceiptPrinter::_serviceLabelForLocale(kind, l10n::AppLocalizations(l10n::AppLanguage::en));
    if (label.isEmpty()) label = QStringLiteral("ORDER");
    centered((label + (seq.isEmpty() ? split : QStringLiteral(" # ") + seq + split)).trimmed(), kHeader);
    gap(2);
  }
  QString status = ReceiptPrinter::textOf(member(order, "status"));
  if (status.isEmpty()) status = ReceiptPrinter::textOf(member(ord, "status"));
  if (const QString label = ReceiptPrinter::_statusLabelFromFacts(order, config_, status); !label.isEmpty()) {
    centered(label, kMedium);
    gap(2);
  }
  const ReceiptPrinter::CustomerInfo info = ReceiptPrinter::_customerInfo(order, withoutControls);
  if (!info.phone.isEmpty()) {
    centered(info.phone, kBold);
    if (!info.name.isEmpty()) centered(info.name, kNormal);
  }
  if (const QString note = shown(member(customer, "cust_msg")); !note.isEmpty()) {
    gap(2);
    centered(QStringLiteral("Note: ") + note, kBold);
  }
  const QString serviceKind = ReceiptPrinter::textOf(member(order, "service_kind")).toUpper();
  if (namesServiceTime(serviceKind.toStdString(), kind.toStdString())) {
    QString text = QStringLiteral("ASAP");
    if (serviceKind != QLatin1String("ASAP")) {
      const Json& time = member(order, "service_time");
      QDateTime when;
      if (time.is_number_integer()) {
        when = QDateTime::fromMSecsSinceEpoch(time.get<qint64>());
      } else if (!time.is_null()) {
        when = QDateTime::fromString(ReceiptPrinter::textOf(time), Qt::ISODateWithMs);
        // A time with a zone shows as written in UTC, not converted to local time.
        if (when.isValid() && when.timeSpec() != Qt::LocalTime) when = when.toUTC();
      }
      text = when.isValid() ? QStringLiteral("Scheduled: ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QStringLiteral("Scheduled");
    }
    centered(text, kBold);
  }
  if (kind == QLatin1String("delivery")) {
    QStringList parts;
    for (const char* key : {"addr1", "addr2", "city"})
      if (const QString p = shown(member(customer, key)); !p.isEmpty()) parts << p;
    const QString state = shown(member(customer, "state"));
    const QString zip = shown(member(customer, "zip"));
    if (!state.isEmpty() || !zip.isEmpty()) parts << (state + QLatin1Char(' ') + zip).trimmed();
    if (!parts.isEmpty()) centered(parts.join(QStringLiteral(", ")), kNormal);
  }
  gap(4);
  const QString server = ReceiptPrinter::_serverName(order, ord, withoutControls);
  const QString station = shown(member(config_, "station_id"));
  sumLine((now.isValid() ? now : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
          !server.isEmpty() ? server : station.isEmpty() ? QString() : QStringLiteral("@") + station);
  rule(0.5);
  if (details.is_array())
    for (const Json& line : details) detailItem(line);
  rule(0.5);

  const double sub = ReceiptPrinter::_moneyNum(member(ord, "sub_total"));
  const double tax = ReceiptPrinter::_moneyNum(member(member(ord, "tax"), "total"));
  const double fee = ReceiptPrinter::_moneyNum(member(member(ord, "fee"), "total"));
  const double grat = ReceiptPrinter::_moneyNum(member(member(ord, "grat"), "total"));
  const double disc = ReceiptPrinter::_moneyNum(member(member(ord, "disc"), "total"));
  double grand = ReceiptPrinter::_moneyNum(member(ord, "grand_total"));
  // Discounts are stored either signed or as an amount; both reduce the total.
  if (grand == 0) grand = sub + tax + fee + grat - std::abs(disc);
  const int items = ReceiptPrinter::_itemCount(details);
  sumLine(items >= 1 ? QStringLiteral("[ %1 ] Subtotal").arg(items) : QStringLiteral("Subtotal"), money(sub));
  if (fee != 0) sumLine(QStringLiteral("Fee"), money(fee));
  if (tax != 0) sumLine(QStringLiteral("Tax"), money(tax));
  if (grat != 0) sumLine(QStringLiteral("Gratuity"), money(grat));
  if (disc != 0) sumLine(QStringLiteral("Discount"), QLatin1Char('-') + money(std::abs(disc)));
  const double cdDollar = ReceiptPrinter::_moneyNum(member(ord, "cd_dollar"));
  if (member(ord, "enable_cd") == Json(true) && cdDollar > 0) {
    rule(0.3);
    auto labelOr = [&](const char* key, const char* fallback) {
      return ord.is_object() && ord.contains(key) ? ReceiptPrinter::textOf(ord.at(key)) : QString::fromLatin1(fallback);
    };
    const QString cash = labelOr("cd_cash_text", "Pay by Cash");
    if (member(ord, "is_cd2") == Json(true)) {
      sumLine(labelOr("cd_text", "Cash Discount"), QLatin1Char('-') + money(cdDollar));
      sumLine(cash, money(ReceiptPrinter::_moneyNum(member(ord, "pay_by_cash"))), kBold);
    } else {
      sumLine(cash, money(ReceiptPrinter::_moneyNum(member(ord, "pay_by_cash"))), kBold);
      sumLine(labelOr("cd_fee_text", "Credit Card Fee"), money(cdDollar));
    }
    sumLine(QStringLiteral("Pay by Credit"), money(ReceiptPrinter::_moneyNum(member(ord, "pay_by_credit"))), kBold);
  } else {
    sumLine(QStringLiteral("Grand Total"), money(grand), kMedium);
  }
  rule(1);
  if (pays.is_array() && !pays.empty()) {
    left(QStringLiteral("Payments:"), kNormal);
    for (const Json& pay : pays) {
      if (!pay.is_object()) continue;
      const QString method = shown(member(pay, "method"));
      const bool voided =
          ReceiptPrinter::textOf(member(pay, "action")).toUpper() == QLatin1String("VOID") || member(pay, "voided") == Json(true);
      const double amount = ReceiptPrinter::_moneyNum(member(pay, "amount"));
      const double tip = ReceiptPrinter::_moneyNum(member(pay, "tip"));
      if (amount == 0 && !voided) continue;
      const QString label = voided ? QStringLiteral("[VOID]: ") + method : method;
      if (tip > 0) {
        sumLine(QStringLiteral("  ") + label, money(amount));
        sumLine(QStringLiteral("    + Tip"), money(tip));
        sumLine(QStringLiteral("    = Total"), money(amount + tip));
      } else {
        sumLine(label, money(amount));
      }
      if (method.toUpper() == QLatin1String("GIFTCARD"))
        sumLine(QStringLiteral("    Balance"), money(ReceiptPrinter::_moneyNum(member(member(pay, "ext_info"), "new_balance"))));
    }
  }
  gap(8);
  centered(cfgStr("cust_trailer", QStringLiteral("Thank You Very Much!")), kNormal);
  gap(8);

  const Json& kinds = member(config_, "tip_qr_kinds");
  bool kindWanted = !kinds.is_array() || kinds.empty();
  if (kinds.is_array())
    for (const Json& k : kinds)
      if (k.is_string() && QString::fromStdString(k.get<std::string>()) == ReceiptPrinter::textOf(member(order, "kind")))
        kindWanted = true;
  if (cfgBool("tip_qr", false) && kindWanted) {
    ReceiptPrinter link;
    link.setPublicWebBase(publicWebBase_);
    const QString url = link._buildTipQrUrl(order, config_);
    if (!url.isEmpty()) {
      centered(cfgStr("tip_qr_text", QStringLiteral("Scan to add tip")), kNormal);
      gap(4);
      qr(url);
      gap(8);
    }
  }
  const std::string pdf = receipt_.pdf();
  return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
}

}  // namespace

QByteArray PdfReceiptService::generateReceipt(const ReceiptConfig& config, const Json& order, const QDateTime& now,
                                              const QString& publicWebBase) {
  return PdfReceiptBuilder(config, publicWebBase).buildReceipt(order, now);
}

ReceiptConfig PdfReceiptService::buildConfig(const ReceiptPrintContext& context) {
  ReceiptConfig config = context.printers ? context.printers->receipt_settings() : Json::object();
  if (!config.is_object()) config = Json::object();
  config["store"] = context.storeData.is_object() ? context.storeData : Json::object();
  config["fees"] = context.feesData.is_object() ? context.feesData : Json::object();
  config["station_id"] = context.station.value_or(QString()).toStdString();
  config["store_id"] = context.storeId.toStdString();
  config["lan2_code"] = context.lan2.toStdString();
  return config;
}

}  // namespace kestrio
