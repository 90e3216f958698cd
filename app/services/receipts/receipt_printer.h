#pragma once
// The receipt printer: the customer receipt and packing-slip layouts over the ESC/POS
// printer base, their configuration readers and labels, the item lines, and the print
// with its QR codes, delivery label and signature.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/services/printing/printer_base.h"
#include "app/utils/string_utils.h"
#include "kestrio/json.h"

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

// The flat configuration map of one receipt-like print-out.
using ReceiptConfig = Json;

class ReceiptPrinter : public PrinterBase {
 public:
  explicit ReceiptPrinter(PrinterOptions options = {});

  // The tip page's address prefix ("public web base"); empty gives no tip link and no tip QR code.
  void setPublicWebBase(QString base) { publicWebBase_ = std::move(base); }
  // The date line's time; the current local time when unset.
  void setClock(QDateTime fixed) { clock_ = std::move(fixed); }

  // One customer receipt or packing slip, with its images.
  QCoro::Task<PrintResult> printDefault(Json ticket, ReceiptConfig config);

  // Layout.
  QString _buildReceipt(const Json& ticket, const ReceiptConfig& config);
  QString _buildTipQrUrl(const Json& ticket, const ReceiptConfig& config) const;
  static QString _buildOrderQrData(const Json& ticket);

  // Configuration readers: the `printer` entry wins over the top level.
  static QString _cfgStr(const ReceiptConfig& config, const std::string& key, const QString& fallback = {});
  static bool _cfgBool(const ReceiptConfig& config, const std::string& key, bool fallback);
  static int _cfgInt(const ReceiptConfig& config, const std::string& key, int fallback);
  QString _cfgFont(const ReceiptConfig& config);
  static std::optional<double> _numOrNull(const Json& value);
  static std::vector<double> _tipPresetPercents(const ReceiptConfig& config);
  static std::vector<double> _gratPercents(const ReceiptConfig& config);

  // Labels.
  static QString _statusLabelFromFacts(const Json& ticket, const ReceiptConfig& config, const QString& status);
  static QString _statusLabel(const QString& status);
  static QString _paidLabelForLocale(bool unpaid, const l10n::AppLocalizations& l10n);
  static QString _serviceLabelForLocale(const QString& kind, const l10n::AppLocalizations& l10n);
  static QString _titleCase(const QString& text);
  // `clean` makes a stored text printable; the PDF keeps every script.
  static QString _serverName(const Json& ticket, const Json& orderData,
                             QString (*clean)(const QString&) = sanitizePrintable);
  struct CustomerInfo {
    QString phone;
    QString name;
  };
  static CustomerInfo _customerInfo(const Json& ticket, QString (*clean)(const QString&) = sanitizePrintable);
  // The order title in the configured languages (second language first when both).
  static QString orderTitle(const QString& kind, const ReceiptConfig& config);

  // Item lines: the pieces of one ticket line appended to out in printing order.
  void _buildDetailLines(QString& out, const Json& detail, const ReceiptConfig& config, int width);
  void _buildMods(QString& out, const Json& detail, const ReceiptConfig& config, int width, bool skipZero,
                  bool withPrice, bool lan2);
  void _buildSingleModLine(QString& out, const Json& mod, const ReceiptConfig& config, int width, bool skipZero,
                           bool withPrice, bool lan2);
  static double _modUnitPrice(const Json& mod);
  static QString _buildItemDiscountLabel(const Json& detail);
  static QString _extraDollar(const Json& entry);
  static QString _fmtQty(const Json& count);
  static bool _isDeleteOrVoid(const QString& status);
  static int _itemCount(const Json& details);
  static QString _fmt(const QString& prefix, double amount);
  static double _moneyNum(const Json& value);
  static QString _s(const Json& value);
  // A note as shown (receipt_rules::shownText) by the lines it was typed in: each line
  // sanitised, a line feed between them.
  static QString _noteLines(const QString& shown);

  // Card slips: the merchant copy keeps every card payment, the customer copy the
  // approved ones. Both give false when there was nothing to print.
  QCoro::Task<PrintResult> printMerchantCopy(Json ticket, ReceiptConfig config, std::optional<QString> paymentId = {},
                                             bool showDailySeq = false);
  QCoro::Task<PrintResult> printCustomerCopy(Json ticket, ReceiptConfig config, std::optional<QString> paymentId,
                                             bool showDailySeq);
  struct SlipOptions {
    QString copyLabel = QStringLiteral("MERCHANT COPY");
    bool includeStoreHeader = true;
    bool showDailySeq = false;
    bool skipSummary = false;
  };
  QString _buildMerchantSlipFromRecords(const std::vector<Json>& records, const ReceiptConfig& config, double tax,
                                        const SlipOptions& options);
  // One MerchantRecord map per selected card payment.
  static std::vector<Json> _merchantRecordsFromPayments(const Json& ticket, bool allStatuses, bool voidedToo,
                                                        const QString& gateway = {});
  static double _orderTax(const Json& ticket);

  // The ticket's card payments (method "CREDIT") that pass the selection, in order.
  static std::vector<Json> _creditPayments(const Json& ticket, const QString& gateway, bool allStatuses,
                                           bool voidedToo);

  // "GS ! n" for a size of 1 or 2, written inline: the width scale is not touched.
  static QString sizeCommand(int size);

  // A value in its text form: texts as they are, numbers as digits, none as "".
  static QString textOf(const Json& value);

 private:
  QString now() const;
  // The first record's signature as a raster, none when there is none or it is bad.
  std::optional<QByteArray> signatureRaster(const std::vector<Json>& records) const;
  QCoro::Task<PrintResult> _sendMerchantSlipWithSignature(QString text, std::vector<Json> records,
                                                          std::optional<QByteArray> qrRaster);

  QString publicWebBase_;
  std::optional<QDateTime> clock_;
};

}  // namespace kestrio
