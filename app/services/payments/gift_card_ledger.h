#pragma once
// The money movements on gift cards, as a seam: order fulfilment runs on it, the
// gift-card service implements it over the backend, tests use a fake.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

enum class GiftCardTxType { ACTIVATE, RELOAD, REDEEM, BALANCE, VOID, ADJUST };

// The upper-case name the backend takes ("ACTIVATE", ...).
const char* giftCardTxTypeName(GiftCardTxType type);

struct GiftCardTxResult {
  bool success = false;
  std::string message;
  Json giftcardId = nullptr;  // text or null
  Json txId = nullptr;        // text or null
  Json newBalance = nullptr;  // number (double) or null
  // The backend answered with a row: an unsuccessful result with it is a refusal, one
  // without it may have moved the money all the same.
  bool answered = false;
  // A repeat of a movement done before under the same reference: nothing moved now.
  bool alreadyDone = false;

  // Reads a reply row of the transaction procedure; absent fields give the defaults.
  // Throws std::invalid_argument for a value of the wrong type (the reply is then not
  // one the program can trust).
  static GiftCardTxResult fromRow(const Json& row);
};

// The optional parts of a transaction, given by name. Inside a coroutine pass a named
// value, not a braced temporary: g++ 12 destroys such a temporary twice in a co_await.
struct GiftCardTxOptions {
  std::optional<std::string> note;
  std::optional<std::string> orderId;
  std::optional<std::string> refNumber;
};

// The optional details of a new card.
struct GiftCardDetails {
  std::optional<std::string> code;
  std::optional<std::string> customerName;
  std::optional<std::string> phone;
};

// Failures come back as values (a null card, an unsuccessful result); none of these throws.
// Implementations repeat these default arguments, so a call reads the same through either type.
class GiftCardLedger {
 public:
  virtual ~GiftCardLedger() = default;
  // The card row as this store sees it (org-wide or issued here), or null.
  virtual QCoro::Task<Json> findByCardNumber(std::string cardNumber) = 0;
  // The new card row, or null.
  virtual QCoro::Task<Json> createCard(std::string cardNumber, bool orgWide, double balance,
                                       GiftCardDetails details = {}) = 0;
  virtual QCoro::Task<GiftCardTxResult> transact(std::string cardNumber, GiftCardTxType type, double amount,
                                                 GiftCardTxOptions options = {}) = 0;
};

}  // namespace kestrio
