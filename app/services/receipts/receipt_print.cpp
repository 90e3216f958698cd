// One customer receipt or packing slip: its text, the images its marker lines ask for,
// and the send.
#include "app/services/receipts/receipt_printer.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const Json kNone;

const Json& at(const Json& map, const std::string& key) {
  return map.is_object() && map.contains(key) ? map.at(key) : kNone;
}

}  // namespace

std::vector<Json> ReceiptPrinter::_creditPayments(const Json& ticket, const QString& gateway, bool allStatuses,
                                                  bool voidedToo) {
  std::vector<Json> out;
  const Json& pays = at(at(ticket, "data"), "pay");
  if (!pays.is_array()) return out;
  for (const Json& pay : pays) {
    if (!pay.is_object()) continue;
    if (at(pay, "voided") == Json(true) && !voidedToo) continue;
    if (textOf(at(pay, "status")).toUpper() != QLatin1String("APPROVED") && !allStatuses) continue;
    if (textOf(at(pay, "method")).toUpper() != QLatin1String("CREDIT")) continue;
    if (!gateway.isEmpty()) {
      QString own = textOf(at(pay, "gateway"));
      if (own.isEmpty()) own = textOf(at(pay, "gw_kind"));
      if (own.toUpper() != gateway.toUpper()) continue;
    }
    out.push_back(pay);
  }
  return out;
}

QCoro::Task<PrintResult> ReceiptPrinter::printDefault(Json ticket, ReceiptConfig config) {
  QString text = _buildReceipt(ticket, config);
  std::optional<QByteArray> orderQr;
  std::optional<QByteArray> customerQr;
  std::optional<QByteArray> tipQr;
  std::optional<QByteArray> label;
  auto render = [](RasterResult raster, std::optional<QByteArray>& into) -> std::optional<PrintResult> {
    if (!raster.ok()) return PrintResult::failure(raster.outcome(), raster.message());
    into = std::move(raster).value();
    return std::nullopt;
  };
  const QString orderData = _buildOrderQrData(ticket);
  if (_cfgBool(config, "order_qr", false) && !orderData.isEmpty())
    if (auto failed = render(renderQrRaster(orderData), orderQr)) co_return *failed;
  const QString custQr = _cfgStr(config, "cust_qr");
  if (!custQr.isEmpty())
    if (auto failed = render(renderQrRaster(custQr), customerQr)) co_return *failed;
  const QString tipLink = _buildTipQrUrl(ticket, config);
  if (text.contains(QLatin1String("[TIPQR]")) && !tipLink.isEmpty())
    if (auto failed = render(renderQrRaster(tipLink), tipQr)) co_return *failed;
  if (text.contains(QLatin1String("[KHLABEL]"))) {
    const Json& ext = at(at(ticket, "facts"), "ext_info");
    const QString provider = textOf(at(ext, "kh_provider"));
    QString number = textOf(at(ext, "kh_number"));
    if (!provider.isEmpty() && !number.isEmpty()) {
      if (number.size() > 6) number = number.right(6);
      if (auto failed = render(rasterInvertedLabel(provider + QStringLiteral(" - ") + number), label)) co_return *failed;
    }
  }
  std::optional<QByteArray> signature;
  if (text.contains(QLatin1String("[SIG]"))) {
    for (const Json& pay : _creditPayments(ticket, QString(), true, true)) {
      const QString encoded = textOf(at(at(pay, "ext_info"), "signature"));
      if (encoded.isEmpty()) continue;
      // Only the first signature is tried; a bad one prints the receipt without it.
      const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (decoded) {
        RasterResult drawn = renderSignatureRaster(*decoded);
        if (drawn.ok()) signature = std::move(drawn).value();
      }
      break;
    }
  }
  if (signature) {
    // Named, not braced in the call: g++ 12 destroys braced temporaries of a co_await twice.
    const MarkerRasters rasters{.tipQrRaster = tipQr, .khLabelRaster = label, .appendRaster = orderQr};
    QCoro::Task<PrintResult> sent = sendRawTextWithSignatureRaster(text, *signature, customerQr, rasters);
    co_return co_await std::move(sent);
  }
  text.remove(QStringLiteral("[SIG]\n"));
  const MarkerRasters rasters{.qrRaster = customerQr, .tipQrRaster = tipQr, .khLabelRaster = label, .appendRaster = orderQr};
  QCoro::Task<PrintResult> sent = sendRawTextWithVoidRasterStrike(text, rasters);
  co_return co_await std::move(sent);
}

}  // namespace kestrio
