#include "app/poslink2/console/receipt.h"

#include <QStringList>

#include "app/poslink2/field_tables/field_table.h"
#include "poslink/transaction_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or(std::string())); }

template <typename E>
QString enumText(const std::optional<E>& value) {
  return value ? QString::fromStdString(enumValueOf(*value).textForm()) : QStringLiteral("null");
}

template <typename R>
ReceiptFill fillFrom(const R& reply, const char* label, bool accountBlock, Receipt& receipt) {
  if (reply.responseCode != "000000") return {ReceiptFillOutcome::Declined, {}};
  const char* missing = nullptr;
  if (!reply.hostInformation) missing = "hostInformation";
  else if (!reply.amountInformation) missing = "amountInformation";
  else if (!reply.traceInformation) missing = "traceInformation";
  if constexpr (requires { reply.accountInformation; }) {
    if (missing == nullptr && accountBlock && !reply.accountInformation) missing = "accountInformation";
  }
  if (missing != nullptr) return {ReceiptFillOutcome::MissingBlock, QString::fromLatin1(missing)};

  Receipt r;
  r.timeStamp = text(reply.traceInformation->timeStamp);
  r.commandLabel = QString::fromLatin1(label);
  r.transactionType = enumText(reply.transactionType);
  r.referenceNumber = text(reply.traceInformation->referenceNumber);
  r.cardType = QString();
  r.account = QString();
  r.entryMode = QString();
  if constexpr (requires { reply.accountInformation; }) {
    if (accountBlock) {
      r.cardType = enumText(reply.accountInformation->cardType);
      r.account = text(reply.accountInformation->account);
      r.entryMode = enumText(reply.accountInformation->entryMode);
    }
  }
  r.approvedAmount = text(reply.amountInformation->approvedAmount);
  r.hostReferenceNumber = text(reply.hostInformation->hostReferenceNumber);
  r.authorizationCode = text(reply.hostInformation->authorizationCode);
  r.hostResponseMessage = text(reply.hostInformation->hostResponseMessage);
  receipt = std::move(r);
  return {ReceiptFillOutcome::Filled, {}};
}

template <typename R>
const R* as(const codec::Record& reply) {
  return std::string_view(reply.className()) == R::kClassName ? static_cast<const R*>(&reply) : nullptr;
}

// "Credit.Sale" gives "Sale"; anything but exactly two pieces gives nothing.
std::optional<QString> member(const std::optional<QString>& textForm) {
  const QStringList pieces = textForm.value_or(QString()).split(QLatin1Char('.'));
  if (pieces.size() != 2) return std::nullopt;
  return pieces[1];
}

}  // namespace

bool Receipt::empty() const {
  for (const auto* field : {&commandLabel, &transactionType, &referenceNumber, &cardType, &account, &approvedAmount,
                            &hostReferenceNumber, &authorizationCode, &timeStamp, &hostResponseMessage, &entryMode}) {
    if (field->has_value()) return false;
  }
  return true;
}

ReceiptFill fillReceipt(const codec::Record& reply, Receipt& receipt) {
  if (const auto* r = as<TransactionDoCreditResponse>(reply)) return fillFrom(*r, "Credit", true, receipt);
  if (const auto* r = as<TransactionDoEbtResponse>(reply)) return fillFrom(*r, "DoEbt", true, receipt);
  if (const auto* r = as<TransactionDoLoyaltyResponse>(reply)) return fillFrom(*r, "DoLoyalty", true, receipt);
  if (const auto* r = as<TransactionDoCashResponse>(reply)) return fillFrom(*r, "DoCash", false, receipt);
  if (const auto* r = as<TransactionDoGiftResponse>(reply)) return fillFrom(*r, "DoGift", true, receipt);
  if (const auto* r = as<TransactionDoDebitResponse>(reply)) return fillFrom(*r, "DoDebit", true, receipt);
  if (const auto* r = as<TransactionDoQrPaymentResponse>(reply)) return fillFrom(*r, "QrPayment", false, receipt);
  return {};
}

ReceiptItems receiptItems(const Receipt& receipt) {
  ReceiptItems items;
  const QString stamp = receipt.timeStamp.value_or(QString());
  if (stamp.size() == 14) {
    items.dataItem = stamp.mid(6, 2) + QLatin1Char('/') + stamp.mid(4, 2) + QLatin1Char('/') + stamp.mid(0, 4);
    items.timeItem = stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') + stamp.mid(12, 2);
  }
  const QString label = receipt.commandLabel.value_or(QString());
  const std::optional<QString> type = member(receipt.transactionType);
  items.transactionTypeItem = type ? label + QLatin1Char(' ') + *type + QLatin1Char(':') : label + QLatin1Char(':');
  items.transNumberItem = receipt.referenceNumber.value_or(QString());
  items.amountItem = receipt.approvedAmount.value_or(QString());
  items.hostCodeItem = receipt.hostReferenceNumber.value_or(QString());
  items.authCodeItem = receipt.authorizationCode.value_or(QString());
  items.responseItem = receipt.hostResponseMessage.value_or(QString());
  if (const auto entry = member(receipt.entryMode)) {
    items.entryItemPrefix = QStringLiteral("Entry:");
    items.entryItem = *entry;
  }
  if (const auto card = member(receipt.cardType)) {
    items.cardTypeItemPrefix = QStringLiteral("Card Type:");
    items.cardTypeItem = *card;
  }
  items.accountItem = receipt.account.value_or(QString());
  if (!items.accountItem.isEmpty()) items.accountItemPrefix = QStringLiteral("Account:");
  return items;
}

QString receiptTail() { return QStringLiteral("X") + QString(32, QLatin1Char('.')); }

QString receiptSignature() { return QString(29, QLatin1Char(' ')) + QStringLiteral("SIGNATURE"); }

std::vector<SignatureStroke> parsePayload(const std::optional<QString>& value) {
  std::vector<SignatureStroke> paths;
  QString source = value.value_or(QString()).trimmed();
  if (source.endsWith(QLatin1Char('~'))) source.chop(1);
  SignatureStroke current;
  for (const QString& piece : source.split(QLatin1Char('^'))) {
    if (piece.isEmpty()) continue;
    const QStringList parts = piece.split(QLatin1Char(','));
    if (parts.size() != 2) continue;
    bool ok = false;
    double x = parts[0].toDouble(&ok);
    if (!ok) x = 0;
    double y = parts[1].toDouble(&ok);
    if (!ok) y = 0;
    if (x == 0 && y == 65535) {
      if (!current.empty()) {
        paths.push_back(std::move(current));
        current = {};
      }
      continue;
    }
    current.emplace_back(x, y);
  }
  if (!current.empty()) paths.push_back(std::move(current));
  return paths;
}

}  // namespace kestrio::poslink
