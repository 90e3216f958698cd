// The PDF receipt of the station: the shared receipt lines over the open store's
// configuration, with the tip link this station's public web base gives.
#include "app/services/receipts/pdf_receipt_service.h"

#include "app/domain/receipts/receipt_lines.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {

QByteArray PdfReceiptService::generateReceipt(const ReceiptConfig& config, const Json& order, const QDateTime& now,
                                              const QString& publicWebBase) {
  ReceiptPrinter link;
  link.setPublicWebBase(publicWebBase);
  const std::string pdf = receipt_lines::receiptPdf(config, order, now, link._buildTipQrUrl(order, config));
  return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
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
