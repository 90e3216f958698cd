#pragma once
// Sends what the paired customer display shows: the order being entered, the steps of
// payment, then idle. Made only for a station whose display is enabled and paired.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

class CustDispSettingsSession;
class MsgSession;
class StoreContext;

class CustDispHelper {
 public:
  CustDispHelper(MsgSession& messages, QString pairedStation);

  // Null when the store has no "cust_disp" document, no station is chosen, or the
  // station's display is not enabled or not paired.
  static std::unique_ptr<CustDispHelper> fromContext(StoreContext& context, MsgSession& messages);
  static std::unique_ptr<CustDispHelper> fromSettings(const CustDispSettingsSession* settings,
                                                      const std::optional<QString>& station, MsgSession& messages);

  // Complete when the message was sent or its failure logged.
  QCoro::Task<> setDisplay(QString orderId, QString status, Json orderData = nullptr);
  QCoro::Task<> clearDisplay();

  const QString& pairedStation() const { return pairedStation_; }

 private:
  MsgSession& messages_;
  QString pairedStation_;
};

}  // namespace kestrio
