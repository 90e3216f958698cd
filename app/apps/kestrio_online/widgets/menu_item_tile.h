#pragma once
// One item of the guest menu: picture, names, price and the controls that add it or
// change its quantity. Stateless: the builder hands in what it shows and which line a
// minus changes, and builds a new tile when the order changes.
#include <QFrame>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

class QPushButton;

namespace kestrio {

class NetworkImage;
class NetworkImageLoader;

struct MenuItemTileData {
  std::string name;
  std::string lan2Name;
  std::string description;
  std::string priceLabel;
  std::optional<std::string> imageUrl;
  std::string icon;
  std::vector<std::string> gallery;
  bool useLan2 = false;
  bool hasMultiPrice = false;
  std::vector<Json> subPrices;
  std::map<std::string, int> subPriceCounts;
  std::function<void(Json)> onAddSubPrice;
  std::function<void(Json)> onRemoveSubPrice;
  int quantity = 0;
  std::function<void()> onDecrement;  // empty: the minus is inactive
  std::function<void()> onAdd;
  std::function<void()> onOpenGallery;  // empty: no gallery
  bool compact = false;
};

class ScanAndOrderMenuItemTile : public QFrame {
 public:
  explicit ScanAndOrderMenuItemTile(MenuItemTileData data, QWidget* parent = nullptr,
                                    NetworkImageLoader* loader = nullptr);

  const MenuItemTileData& data() const { return data_; }
  bool multiPrice() const;
  // The picture's address, none for the placeholder.
  const std::optional<std::string>& pictureUrl() const { return pictureUrl_; }
  NetworkImage* picture() const { return picture_; }
  // The plain layout's add button or plus, and its minus (null when absent).
  QPushButton* addButton() const { return add_; }
  QPushButton* minusButton() const { return minus_; }
  // Per sub-price row: its add button or plus, and its minus.
  const std::vector<QPushButton*>& rowAddButtons() const { return rowAdd_; }
  const std::vector<QPushButton*>& rowMinusButtons() const { return rowMinus_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildQtyControls(int quantity, const std::function<void()>& minus, const std::function<void()>& plus,
                            QPushButton** minusOut, QPushButton** plusOut);
  QPushButton* buildAddButton(const std::function<void()>& add);
  QWidget* buildSubPriceRows();

  MenuItemTileData data_;
  std::optional<std::string> pictureUrl_;
  NetworkImage* picture_ = nullptr;
  QWidget* pictureBox_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* minus_ = nullptr;
  std::vector<QPushButton*> rowAdd_;
  std::vector<QPushButton*> rowMinus_;
};

}  // namespace kestrio
