// The receipt record from transaction replies, the lines the receipt view shows of
// it, and the terminal's signature text as strokes on the signature page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "app/poslink2/console/receipt.h"
#include "app/poslink2/console/receipt_view.h"
#include "poslink/transaction_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;

template <typename R>
R approved() {
  R reply;
  reply.responseCode = "000000";
  reply.transactionType = TransactionTransactionType::Sale;
  reply.hostInformation = TransactionHostInformationResponse();
  reply.hostInformation->hostReferenceNumber = "HREF";
  reply.hostInformation->authorizationCode = "AUTH";
  reply.hostInformation->hostResponseMessage = "APPROVED";
  reply.amountInformation = TransactionAmountResponse();
  reply.amountInformation->approvedAmount = "1234";
  reply.traceInformation = TransactionTraceResponse();
  reply.traceInformation->referenceNumber = "7";
  reply.traceInformation->timeStamp = "20240131235959";
  if constexpr (requires { reply.accountInformation; }) {
    reply.accountInformation = TransactionAccountResponse();
    reply.accountInformation->account = "4111";
    reply.accountInformation->cardType = TransactionCardType::Visa;
    reply.accountInformation->entryMode = TransactionEntryMode::Chip;
  }
  return reply;
}

TEST(ConsoleReceipt, EachTransactionReplyFillsItsLabelAndBlocks) {
  struct Case {
    const char* name;
    std::shared_ptr<codec::Record> reply;
    const char* label;
    bool accountBlock;
  };
  const Case cases[] = {
      {"Credit", std::make_shared<TransactionDoCreditResponse>(approved<TransactionDoCreditResponse>()), "Credit", true},
      {"Ebt", std::make_shared<TransactionDoEbtResponse>(approved<TransactionDoEbtResponse>()), "DoEbt", true},
      {"Loyalty", std::make_shared<TransactionDoLoyaltyResponse>(approved<TransactionDoLoyaltyResponse>()),
       "DoLoyalty", true},
      {"Cash", std::make_shared<TransactionDoCashResponse>(approved<TransactionDoCashResponse>()), "DoCash", false},
      {"Gift", std::make_shared<TransactionDoGiftResponse>(approved<TransactionDoGiftResponse>()), "DoGift", true},
      {"Debit", std::make_shared<TransactionDoDebitResponse>(approved<TransactionDoDebitResponse>()), "DoDebit", true},
      {"Qr", std::make_shared<TransactionDoQrPaymentResponse>(approved<TransactionDoQrPaymentResponse>()), "QrPayment",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receipt receipt;
    ASSERT_EQ(fillReceipt(*c.reply, receipt).outcome, ReceiptFillOutcome::Filled);
    EXPECT_EQ(receipt.commandLabel, QString::fromLatin1(c.label));
    EXPECT_EQ(receipt.transactionType, QStringLiteral("TransactionTransactionType.Sale"));
    EXPECT_EQ(receipt.referenceNumber, QStringLiteral("7"));
    EXPECT_EQ(receipt.approvedAmount, QStringLiteral("1234"));
    EXPECT_EQ(receipt.hostReferenceNumber, QStringLiteral("HREF"));
    EXPECT_EQ(receipt.authorizationCode, QStringLiteral("AUTH"));
    EXPECT_EQ(receipt.hostResponseMessage, QStringLiteral("APPROVED"));
    const ReceiptItems items = receiptItems(receipt);
    EXPECT_EQ(items.dataItem, QStringLiteral("31/01/2024"));
    EXPECT_EQ(items.timeItem, QStringLiteral("23:59:59"));
    EXPECT_EQ(items.transactionTypeItem, QString::fromLatin1(c.label) + QStringLiteral(" Sale:"));
    if (c.accountBlock) {
      EXPECT_EQ(receipt.cardType, QStringLiteral("TransactionCardType.Visa"));
      EXPECT_EQ(items.cardTypeItemPrefix + items.cardTypeItem, QStringLiteral("Card Type:Visa"));
      EXPECT_EQ(items.accountItemPrefix + items.accountItem, QStringLiteral("Account:4111"));
      EXPECT_EQ(items.entryItemPrefix + items.entryItem, QStringLiteral("Entry:Chip"));
    } else {
      // Cash and QR payments have no card: the three lines stay blank.
      EXPECT_EQ(receipt.cardType, QString());
      EXPECT_EQ(receipt.account, QString());
      EXPECT_EQ(receipt.entryMode, QString());
      EXPECT_EQ(items.cardTypeItemPrefix + items.cardTypeItem + items.accountItemPrefix + items.accountItem +
                    items.entryItemPrefix + items.entryItem,
                QString());
    }
  }
}

TEST(ConsoleReceipt, OnlyAnApprovalWithEveryBlockFillsIt) {
  Receipt kept;
  kept.commandLabel = QStringLiteral("before");
  const auto outcome = [&kept](const codec::Record& reply) {
    Receipt r = kept;
    const ReceiptFill fill = fillReceipt(reply, r);
    EXPECT_EQ(r.commandLabel, kept.commandLabel) << "a receipt that is not filled stays as it was";
    return fill;
  };
  auto declined = approved<TransactionDoCreditResponse>();
  declined.responseCode = "000100";
  EXPECT_EQ(outcome(declined).outcome, ReceiptFillOutcome::Declined);
  TransactionDoCreditResponse onlyMessage;
  onlyMessage.responseMessage = "ERROR";
  EXPECT_EQ(outcome(onlyMessage).outcome, ReceiptFillOutcome::Declined);
  EXPECT_EQ(outcome(TransactionGetCardInformationResponse()).outcome, ReceiptFillOutcome::NotAReceipt);

  auto noHost = approved<TransactionDoCreditResponse>();
  noHost.hostInformation.reset();
  auto noAccount = approved<TransactionDoDebitResponse>();
  noAccount.accountInformation.reset();
  auto noTrace = approved<TransactionDoCashResponse>();
  noTrace.traceInformation.reset();
  auto noAmount = approved<TransactionDoQrPaymentResponse>();
  noAmount.amountInformation.reset();
  EXPECT_EQ(outcome(noHost).missingBlock, QStringLiteral("hostInformation"));
  EXPECT_EQ(outcome(noAccount).missingBlock, QStringLiteral("accountInformation"));
  EXPECT_EQ(outcome(noTrace).missingBlock, QStringLiteral("traceInformation"));
  EXPECT_EQ(outcome(noAmount).missingBlock, QStringLiteral("amountInformation"));
  EXPECT_EQ(outcome(noHost).outcome, ReceiptFillOutcome::MissingBlock);
}

TEST(ConsoleReceipt, AbsentFieldsReadEmptyAndNull) {
  auto reply = approved<TransactionDoCreditResponse>();
  reply.accountInformation = TransactionAccountResponse();
  reply.transactionType.reset();
  reply.hostInformation->authorizationCode.reset();
  Receipt receipt;
  ASSERT_EQ(fillReceipt(reply, receipt).outcome, ReceiptFillOutcome::Filled);
  EXPECT_EQ(receipt.authorizationCode, QString());
  EXPECT_EQ(receipt.transactionType, QStringLiteral("null"));
  EXPECT_EQ(receipt.cardType, QStringLiteral("null"));
  const ReceiptItems items = receiptItems(receipt);
  EXPECT_EQ(items.transactionTypeItem, QStringLiteral("Credit:"));
  EXPECT_EQ(items.accountItemPrefix, QString()) << "no account, no caption";
  EXPECT_EQ(items.cardTypeItemPrefix + items.cardTypeItem, QString());
}

TEST(ConsoleReceipt, DisplayItemsByTheTextsTheyRead) {
  struct Case {
    const char* name;
    std::optional<QString> timeStamp;
    std::optional<QString> type;
    QString date, time, typeLine;
  };
  const Case cases[] = {
      {"Fourteen", QStringLiteral("20240131235959"), QStringLiteral("T.Sale"), "31/01/2024", "23:59:59", "L Sale:"},
      {"Thirteen", QStringLiteral("2024013123595"), QStringLiteral("Sale"), "", "", "L:"},
      {"Fifteen", QStringLiteral("202401312359590"), QStringLiteral("A.B.C"), "", "", "L:"},
      {"Absent", std::nullopt, std::nullopt, "", "", "L:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receipt r;
    r.commandLabel = QStringLiteral("L");
    r.timeStamp = c.timeStamp;
    r.transactionType = c.type;
    const ReceiptItems items = receiptItems(r);
    EXPECT_EQ(items.dataItem, c.date);
    EXPECT_EQ(items.timeItem, c.time);
    EXPECT_EQ(items.transactionTypeItem, c.typeLine);
  }
  EXPECT_EQ(receiptTail(), QStringLiteral("X................................"));
  EXPECT_EQ(receiptSignature(), QString(29, QLatin1Char(' ')) + QStringLiteral("SIGNATURE"));
}

TEST(ConsoleReceipt, TheSheetIsAtMost404WideAndTheRuleIsCutNotWrapped) {
  Receipt receipt;
  receipt.commandLabel = QStringLiteral("Credit");
  for (const int width : {300, 800}) {
    QWidget window;
    window.resize(width, 700);
    auto* view = new ReceiptView(receipt, &window);
    view->resize(width, 700);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->sheet()->width(), std::min(width, ReceiptView::kMaxSheetWidth)) << width;
    EXPECT_FALSE(view->rule()->wordWrap());
    EXPECT_LE(view->rule()->width(), view->sheet()->width()) << width;
    EXPECT_EQ(view->rule()->height(), view->findChild<QLabel*>(QStringLiteral("typeLine"))->height())
        << "one line, whatever the width";
    view->close();
  }
}

TEST(ConsoleSignature, StrokesFromTheTerminalText) {
  using P = QPointF;
  struct Case {
    const char* name;
    std::optional<QString> text;
    std::vector<SignatureStroke> strokes;
  };
  const Case cases[] = {
      {"PenLiftAndEnd", QStringLiteral("10,20^30,40^0,65535^50,60~"), {{P(10, 20), P(30, 40)}, {P(50, 60)}}},
      {"BadPiecesSkipped", QStringLiteral(" 1,2,3^5^a,5^^7,8 "), {{P(0, 5), P(7, 8)}}},
      {"LeadingLift", QStringLiteral("0,65535^1,1^2,2"), {{P(1, 1), P(2, 2)}}},
      {"Absent", std::nullopt, {}},
      {"NoPoint", QStringLiteral("~"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsePayload(c.text), c.strokes);
  }
}

TEST(ConsoleSignature, OnlyStrokesOfTwoPointsOrMoreAreDrawnInBlack) {
  QWidget window;
  window.resize(200, 200);
  auto* page = new CommonViewPage(QStringLiteral("Signature"), QStringLiteral("1"),
                                  QStringLiteral("10,20^30,40^0,65535^50,60~"), &window);
  page->resize(200, 200);
  page->show();
  QApplication::processEvents();
  const std::vector<SignatureStroke> drawn = page->painter()->drawnStrokes();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], (SignatureStroke{QPointF(10, 20), QPointF(30, 40)}));
  const QImage image = page->painter()->grab().toImage();
  EXPECT_EQ(image.pixelColor(20, 30), QColor(Qt::black)) << "on the drawn line";
  EXPECT_EQ(image.pixelColor(50, 60), QColor(Qt::white)) << "a single point is not drawn";
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
  page->close();
}

}  // namespace
}  // namespace kestrio::poslink
