#pragma once
// The open store's waitlist of the current business day: the day's `waitlist_tb`
// entries of the store, re-read whenever any station changes one.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "app/state/day/day_table_session.h"

namespace kestrio {

class WaitlistSession : public DayTableSession {
  Q_OBJECT
 public:
  // No I/O: the entries stay empty until load(). The context, client and clock must
  // outlive the session; the clock gives the "now" of the business date. A failed
  // read is logged and leaves the entries empty.
  WaitlistSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock);

  // Today's entries, oldest first by created_at; replaced as a whole by every read.
  const std::vector<Json>& entries() const { return dayRows(); }

  // The writes. Each reads the day again and waits for it before it answers; a failure
  // is logged and answers false, leaving the entries as they were.
  // A new "WAITING" entry of the business date; the name comes trimmed and the phone as digits.
  QCoro::Task<bool> addEntry(QString name, int partySize, QString phone, std::optional<QString> notes = std::nullopt);
  // Moves a waiting entry on; "SEATED" also stamps seated_at. False as well when the
  // entry no longer waits: the final states are never overwritten.
  QCoro::Task<bool> updateStatus(QString id, QString status);
  // The store's entries of a business date ("yyyy-MM-dd"), oldest first; none when the
  // read fails, so a failure does not read as a day without guests. Today's entries stay
  // as they are.
  QCoro::Task<std::optional<std::vector<Json>>> fetchHistory(QString date);
  // The backend's "send-sms" with a one-number list for this store; the error text, or
  // none once sent.
  QCoro::Task<std::optional<QString>> sendSms(QString phone, QString body);

 private:
  AfterFailedRead readFailed(const QString& error) override;
};

}  // namespace kestrio
