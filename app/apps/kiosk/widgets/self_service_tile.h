#pragma once
// One menu item on the kiosk and tableside menu grid: picture, name, description,
// price, how many are in the cart and the add and remove controls. The screen builds
// it anew on every rendering.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kiosk/order/self_service_rules.h"
#include "kestrio/json.h"

namespace kestrio {

class NetworkImage;

struct SelfServiceTileData {
  QString itemName;
  QString detailText;
  QString priceText;
  std::optional<QString> pictureUrl;
  QString iconText;
  std::vector<std::string> galleryUrls;
  bool multiPrice = false;
  Json priceOptions = Json::array();
  int quantityInCart = 0;
  int sentQuantity = 0;  // of those, units the kitchen has: "× n", never stepped down here
  std::function<void()> onRemoveOne;  // none: the minus is disabled
  std::function<void()> onQuickAdd;
  std::function<void()> onOpenDetail;

  // The inputs of one menu item record; the operations stay for the screen to fill.
  static SelfServiceTileData fromRecord(const Json& record, int quantityInCart);
};

class SelfServiceMenuItemTile : public QWidget {
 public:
  SelfServiceMenuItemTile(SelfServiceTileData data, const self_service::SelfServiceVariant& variant,
                          QWidget* parent = nullptr);
  // The least width that shows the picture and, beside it, a short price and the whole stepper.
  static int leastWidth(const self_service::SelfServiceSizes& sizes);

  const SelfServiceTileData& data() const { return data_; }
  NetworkImage* picture() const { return picture_; }
  QString pictureSource() const;
  int galleryBars() const;
  QString galleryCount() const;
  QString priceShown() const { return price_->text(); }
  QString badgeText() const { return badge_ ? badge_->text() : QString(); }
  QPushButton* addButton() const { return add_; }      // the single "+" at 0
  QPushButton* minusButton() const { return minus_; }  // the stepper's
  QPushButton* plusButton() const { return plus_; }
  QString stepperCount() const { return count_ ? count_->text() : QString(); }
  QString sentCount() const { return sent_ ? sent_->text() : QString(); }  // "× n", or empty

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* buildPicture(const self_service::SelfServiceSizes& sizes);
  SelfServiceTileData data_;
  QFrame* card_ = nullptr;
  NetworkImage* picture_ = nullptr;
  QWidget* marker_ = nullptr;
  QLabel* price_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* sent_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* minus_ = nullptr;
  QPushButton* plus_ = nullptr;
};

}  // namespace kestrio
