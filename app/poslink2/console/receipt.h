#pragma once
// The console's card receipt: the record a successful transaction reply fills, the
// lines the receipt view shows of it, and the terminal's signature text as strokes.
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace kestrio::codec {
struct Record;
}

namespace kestrio::poslink {

struct Receipt {
  std::optional<QString> commandLabel;
  std::optional<QString> transactionType;
  std::optional<QString> referenceNumber;
  std::optional<QString> cardType;
  std::optional<QString> account;
  std::optional<QString> approvedAmount;
  std::optional<QString> hostReferenceNumber;
  std::optional<QString> authorizationCode;
  std::optional<QString> timeStamp;
  std::optional<QString> hostResponseMessage;
  std::optional<QString> entryMode;

  void clear() { *this = Receipt(); }
  bool empty() const;
};

enum class ReceiptFillOutcome {
  NotAReceipt,  // a reply of a command without a receipt: nothing changes
  Declined,     // not "000000": no receipt
  Filled,
  MissingBlock,  // approved, but an information block is absent: no receipt
};

struct ReceiptFill {
  ReceiptFillOutcome outcome = ReceiptFillOutcome::NotAReceipt;
  // The missing block's field name ("hostInformation"), for MissingBlock.
  QString missingBlock;
};

// Fills `receipt` from a transaction reply. Only Filled changes it: a reply that
// lacks a block the receipt reads leaves it as it was, so no half receipt is offered.
ReceiptFill fillReceipt(const codec::Record& reply, Receipt& receipt);

// What the receipt view shows, worked out once when it opens.
struct ReceiptItems {
  QString dataItem, timeItem;
  QString transactionTypeItem;
  QString transNumberItem, amountItem, hostCodeItem, authCodeItem, responseItem;
  QString cardTypeItemPrefix, cardTypeItem;
  QString entryItemPrefix, entryItem;
  QString accountItemPrefix, accountItem;
};
ReceiptItems receiptItems(const Receipt& receipt);

inline constexpr const char* kReceiptComment =
    "I AGREE TO PAY ABOVE TOTAL AMOUNT ACCORDING TO CARD ISSUER AGREEMENT (MERCHANT AGREEMENT IF CREDIT VOUCHER)";
QString receiptTail();       // "X" and 32 full stops
QString receiptSignature();  // 29 spaces and "SIGNATURE"

using SignatureStroke = std::vector<QPointF>;
// "x,y^x,y^0,65535^x,y~": points, the point 0,65535 lifting the pen.
std::vector<SignatureStroke> parsePayload(const std::optional<QString>& value);

}  // namespace kestrio::poslink
