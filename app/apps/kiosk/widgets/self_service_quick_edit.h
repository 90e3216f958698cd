#pragma once
// The draft's lines in the kiosk and tableside cart: per line its name and amount, sent
// or quantity controls, the size, the modifiers and, for items with several sizes, a
// choice of size. Reads the order afresh whenever the order session or the store
// announce a change.
#include <QWidget>
#include <functional>
#include <string>

#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/l10n/app_localizations.h"

class QVBoxLayout;

namespace kestrio {

class OrderSession;
class StoreContext;

class SelfServiceQuickEdit : public QWidget {
 public:
  SelfServiceQuickEdit(OrderSession* orders, StoreContext* store, std::string orderId,
                       std::function<void(std::string lineId, int delta)> onChangeQty,
                       std::function<void(std::string lineId)> onOpenEditor,
                       const self_service::SelfServiceVariant& variant, QWidget* parent = nullptr);

  void rebuild();
  // The card of a line ("quickLine:<id>"), none when it is not listed.
  QWidget* lineCard(const std::string& lineId) const;

 private:
  QWidget* buildCard(const Json& line, bool lan2);

  OrderSession* orders_;
  StoreContext* store_;
  std::string orderId_;
  std::function<void(std::string, int)> onChangeQty_;
  std::function<void(std::string)> onOpenEditor_;
  const self_service::SelfServiceVariant& variant_;
  QVBoxLayout* root_;
  QWidget* body_ = nullptr;
  l10n::AppLocalizations texts_;
};

}  // namespace kestrio
