// One customer receipt or packing slip: its text, the images its marker lines ask for,
// and the send.
#include "app/services/receipts/receipt_printer.h"
#include "app/utils/string_utils.h"
#include "app/state/settings_values.h"

namespace kestrio {

using settings::member;
// Copies the CREDIT rows of the ticket's data.pay in their order. Voided rows and rows not
// APPROVED are left out unless the matching flag lets them in, and an empty gateway accepts every
// gateway. Status, method and gateway are compared in upper case.
std::vector<Json> ReceiptPrinter::_creditPayments(const Json& ticket, const QString& gateway, bool allStatuses,
                                                  bool voidedToo) {
  std::vector<Json> out;
  const Json& pays = member(member(ticket, "data"), "pay");
  if (!pays.is_array()) return out;
  for (const Json& pay : pays) {
    if (!pay.is_object()) continue;
    // Only the JSON boolean true counts as voided; a 1 or the text "true" does not.
    if (member(pay, "voided") == Json(true) && !voidedToo) continue;
    if (textOf(member(pay, "status")).toUpper() != QLatin1String("APPROVED") && !allStatuses) continue;
    if (textOf(member(pay, "method")).toUpper() != QLatin1String("CREDIT")) continue;
    if (!gateway.isEmpty()) {
      QString own = textOf(member(pay, "gateway"));
      // A row without a gateway is judged by its gw_kind; with neither it cannot match a named
      // gateway.
      if (own.isEmpty()) own = textOf(member(pay, "gw_kind"));
      if (own.toUpper() != gateway.toUpper()) continue;
    }
    out.push_back(pay);
  }
  return out;
}

// All images are rendered before the send starts, so a raster that fails ends the job with its own
// outcome and no partly printed receipt.
QCoro::Task<PrintResult> ReceiptPrinter::printDefault(Json ticket, ReceiptConfig config) {
  QString text = _buildReceipt(ticket, config);
  std::optional<QByteArray> orderQr;
  std::optional<QByteArray> customerQr;
  std::optional<QByteArray> tipQr;
  std::optional<QByteArray> label;
  // Gives back a result only on failure, which the caller must co_return; on success the bytes
  // move into the given slot and the answer is empty.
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
    const Json& ext = member(member(ticket, "facts"), "ext_info");
    const QString provider = textOf(member(ext, "kh_provider"));
    QString number = textOf(member(ext, "kh_number"));
    if (!provider.isEmpty() && !number.isEmpty()) {
      // Only the last six characters are shown: 5551234567 is printed as 234567 after the
      // provider's name.
      if (number.size() > 6) number = number.right(6);
      if (auto failed = render(rasterInvertedLabel(provider + QStringLiteral(" - ") + number), label)) co_return *failed;
    }
  }
  std::optional<QByteArray> signature;
  if (text.contains(QLatin1String("[SIG]"))) signature = signatureRaster(_merchantRecordsFromPayments(ticket, true, true));
  // A marker without a signature image falls through to the plain send below.
  if (signature) {
    // Named, not braced in the call: g++ 12 destroys braced temporaries of a co_await twice.
    const MarkerRasters rasters{.tipQrRaster = tipQr, .khLabelRaster = label, .appendRaster = orderQr};
    QCoro::Task<PrintResult> sent = sendRawTextWithSignatureRaster(text, *signature, customerQr, rasters);
    co_return co_await std::move(sent);
  }
  // The marker goes together with its line break, so neither its text nor a blank line is printed.
  text.remove(QStringLiteral("[SIG]\n"));
  // Here the customer QR travels among the rasters, while the signature send takes it as its own
  // argument.
  const MarkerRasters rasters{.qrRaster = customerQr, .tipQrRaster = tipQr, .khLabelRaster = label, .appendRaster = orderQr};
  QCoro::Task<PrintResult> sent = sendRawTextWithVoidRasterStrike(text, rasters);
  co_return co_await std::move(sent);
}

}  // namespace kestrio
