#pragma once
// The cart's line list: the guest's unsent lines with their quantity, edit and size
// controls, and the lines already sent to the kitchen, read-only. Quantity changes and
// editing go to the page; a size choice is written through the guest session.
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestrio/json.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace kestrio {

class OnlineOrderSession;
class PublicStoreContext;

class ScanAndOrderTicketQuickEdit : public QWidget {
 public:
  ScanAndOrderTicketQuickEdit(OnlineOrderSession& session, PublicStoreContext& store, std::string orderId,
                              std::function<void(std::string lineId, int change)> onChangeQty,
                              std::function<void(std::string lineId)> onEditItem, QWidget* parent = nullptr);

  // One card's controls by line id, as last drawn (null when absent).
  struct Card {
    QWidget* frame = nullptr;
    QPushButton* minus = nullptr;
    QPushButton* plus = nullptr;
    QPushButton* edit = nullptr;
    QLabel* qty = nullptr;
    QLabel* price = nullptr;
    QLabel* name = nullptr;
    std::map<std::string, QPushButton*> sizes;
    std::vector<QLabel*> mods;
  };
  const Card* card(const std::string& lineId) const;
  QStringList headings() const { return headings_; }
  QLabel* emptyText() const { return empty_; }

 protected:
  // The colours are read when drawing: a new palette (the page's theme) redraws.
  void changeEvent(QEvent* event) override;

 private:
  void redraw();
  bool repaintPending_ = false;
  QWidget* buildItemCard(const Json& line, bool locked);

  OnlineOrderSession& session_;
  PublicStoreContext& store_;
  std::string orderId_;
  std::function<void(std::string, int)> onChangeQty_;
  std::function<void(std::string)> onEditItem_;
  QScrollArea* scroll_;
  std::map<std::string, Card> cards_;
  QStringList headings_;
  QLabel* empty_ = nullptr;
};

}  // namespace kestrio
