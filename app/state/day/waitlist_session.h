#pragma once
// The open store's waitlist of the current business day: the day's `waitlist_tb`
// entries of the store, re-read whenever any station changes one.
#include <QString>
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

 private:
  AfterFailedRead readFailed(const QString& error) override;
};

}  // namespace kestrio
