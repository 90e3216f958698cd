#pragma once
// What the customer-display screen shows: idle, or an order with a status, from the
// "cust_disp" messages that the paired station sends.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/services/messages/msg_session.h"

namespace kestrio {

// The order id and status a "cust_disp" header names: no order id when missing, "idle"
// when there is no status.
struct CustDispHeader {
  std::optional<QString> orderId;
  QString status = QStringLiteral("idle");
  static CustDispHeader from(const Json& header);
};

class CustDispSession : public QObject {
  Q_OBJECT
 public:
  // Registers for "cust_disp" messages and starts reading the newest one (not awaited).
  explicit CustDispSession(MsgSession& messages, QObject* parent = nullptr);
  ~CustDispSession() override;

  const QString& status() const { return status_; }
  const std::optional<QString>& orderId() const { return orderId_; }
  const Json& payload() const { return payload_; }  // an object, or null
  bool loading() const { return loading_; }
  bool isIdle() const { return status_ == QLatin1String("idle") && !orderId_; }

  void dispose();

  void _onMsg(const MsgEvent& msg);
  void _applyRow(const Json& row);

 signals:
  void changed();

 private:
  QCoro::Task<> _fetchInitialState();
  QCoro::Task<> _fetchFullRow(QString id, quint64 forMessage);
  void notify();

  QPointer<MsgSession> messages_;
  MsgSession::HandlerId handler_ = 0;
  bool disposed_ = false;
  QString status_ = QStringLiteral("idle");
  std::optional<QString> orderId_;
  Json payload_;
  std::optional<QString> payloadOrderId_;  // the order `payload_` was read for
  bool loading_ = true;
  // Counts the messages received: a read started for an earlier one must not undo a later one.
  quint64 received_ = 0;
};

}  // namespace kestrio
