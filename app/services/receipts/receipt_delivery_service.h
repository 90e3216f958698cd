#pragma once
// Receipts by text message and e-mail: the order's PDF receipt is stored in the
// "receipts" bucket and a link to it goes out through the backend's "send-sms" or
// "send-email" function.
#include <QCoro/QCoroTask>
#include <QString>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
struct ReceiptPrintContext;

enum class DeliveryOutcome { sent, renderFailed, uploadFailed, sendFailed };
// The receipt link on success; the failing step's error text otherwise.
using DeliveryResult = Result<DeliveryOutcome, QString>;

class ReceiptDeliveryService {
 public:
  // Staff forms: the open store's id, name and receipt settings.
  static QCoro::Task<DeliveryResult> sendTextReceipt(supabase::SupabaseClient& client, ReceiptPrintContext context,
                                                     Json order, QString phone);
  static QCoro::Task<DeliveryResult> sendEmailReceipt(supabase::SupabaseClient& client, ReceiptPrintContext context,
                                                      QString email, Json order);
  // Guest forms: no open store; the caller names the store. The backend lays the receipt
  // out from the order the store took and gives its link and the order's number.
  static QCoro::Task<DeliveryResult> sendPublicTextReceipt(supabase::SupabaseClient& client, QString publicWebBase,
                                                           Json order, QString phone, QString storeId,
                                                           QString storeName);
  static QCoro::Task<DeliveryResult> sendPublicEmailReceipt(supabase::SupabaseClient& client, QString publicWebBase,
                                                            QString email, Json order, QString storeId,
                                                            QString storeName);

  // A failure as a screen shows it: the storage step's in `texts`' language around the
  // storage's own error; the others as the step gave them.
  static QString failureText(const DeliveryResult& result, const l10n::AppLocalizations& texts);

  static QString _smsBody(const QString& ticket, const QString& storeName, const QString& link);
  static QString _emailSubject(const QString& ticket, const QString& storeName);
  static QString _emailHtml(const QString& ticket, const QString& storeName, const QString& link);
  static QString objectPath(const QString& storeId, const Json& order, qint64 nowMs);
  // Stores the PDF and gives the receipt link.
  static QCoro::Task<DeliveryResult> _uploadPdfRaw(supabase::SupabaseClient& client, QString publicWebBase,
                                                   QString storeId, Json order, QByteArray pdf);
  static QString _storeName(const ReceiptPrintContext& context);
};

}  // namespace kestrio
