#pragma once
// The store's REST client for Zelmora: the restaurant record, the menu, the pending
// orders and accepting one. Every request sends the bare key as "Authorization" and
// takes only status 200; a failure is logged and thrown as "Failed to <what>: <status>
// - <body>".
#include <QPointer>
#include <QString>

#include "app/services/delivery/zelmora_api.h"

class QNetworkAccessManager;

namespace kestrio {

// Whole base addresses, so that a loopback stand-in serves plain http and ws.
struct ZelmoraEndpoints {
  QString apiBase;      // "https://host"
  QString gatewayBase;  // "https://host/prod/pos"
  QString feedBase;     // "wss://host"
  QString demoKey;      // the demonstration restaurant's key
};

class ZelmoraService final : public ZelmoraApi {
 public:
  ZelmoraService(QString apiKey, ZelmoraEndpoints endpoints, QNetworkAccessManager& network);

  QCoro::Task<Json> getRestaurant();
  QCoro::Task<Json> getMenu();
  QCoro::Task<std::vector<Json>> listOrders(QDateTime start, QDateTime end,
                                            std::vector<std::string> exclusion) override;
  // Sends the state "Accepted".
  QCoro::Task<> acceptOrder(std::string orderId) override;
  QCoro::Task<> updateOrderStatus(std::string orderId);

 private:
  QCoro::Task<QByteArray> send(QByteArray method, QString url, QByteArray body, const char* what,
                               const char* errorLine);

  QString authorization_;
  ZelmoraEndpoints endpoints_;
  QPointer<QNetworkAccessManager> network_;
};

}  // namespace kestrio
