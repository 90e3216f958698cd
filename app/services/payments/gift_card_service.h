#pragma once
// The open store's gift cards: the cards this store can see (org-wide ones and its own),
// lookups by number, new cards, and every money movement through the backend's
// giftcard_transact. Card numbers are trimmed before they reach the backend.
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/services/payments/gift_card_ledger.h"

namespace kestrio {

namespace supabase {
class PostgrestQuery;
class SupabaseClient;
}

class GiftCardService : public QObject, public GiftCardLedger {
  Q_OBJECT
 public:
  // No I/O: the card list stays empty until loadCards. The client must outlive the service.
  GiftCardService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent = nullptr);
  ~GiftCardService() override;

  const QString& orgId() const { return orgId_; }
  const QString& storeId() const { return storeId_; }
  // Newest first; replaced whole by each load, empty after a failed one.
  const std::vector<Json>& cards() const { return cards_; }
  // The last failure of a load or a write, for the administration page; cleared by a good load.
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<> loadCards();
  QCoro::Task<Json> findByCardNumber(std::string cardNumber) override;
  QCoro::Task<Json> createCard(std::string cardNumber, bool orgWide, double balance,
                               GiftCardDetails details = {}) override;
  QCoro::Task<GiftCardTxResult> transact(std::string cardNumber, GiftCardTxType type, double amount,
                                         GiftCardTxOptions options = {}) override;
  // The card row anywhere in the organisation, or null.
  QCoro::Task<Json> findByCardNumberInOrg(std::string cardNumber);
  // The balance row ({found, active, balance, ...}) of a card this store sees; null for
  // an unknown number or a failed call.
  QCoro::Task<Json> checkBalance(std::string cardNumber);
  // The card's history, newest first; empty on failure.
  QCoro::Task<std::vector<Json>> getTransactions(std::string cardId);
  // Each reloads the list when written; false (with error set) on failure.
  QCoro::Task<bool> updateCard(std::string cardId, Json changes);
  QCoro::Task<bool> deleteCard(std::string cardId);

  // Stops notifications. A call still waiting on the backend when the service is destroyed
  // ends without touching it.
  void dispose();

 signals:
  void changed();

 private:
  void notify();
  QCoro::Task<Json> findFirst(std::string cardNumber, bool storeOnly, QString failureText);
  QCoro::Task<bool> write(supabase::PostgrestQuery query, QString failureText);

  QString orgId_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  std::vector<Json> cards_;
  // Loads can overlap (the page's first load and a reload after a write); a reply that
  // comes back after a newer load's never replaces the newer list.
  std::uint64_t loadsStarted_ = 0;
  std::uint64_t loadShown_ = 0;
  std::optional<QString> error_;
  bool disposed_ = false;
};

}  // namespace kestrio
