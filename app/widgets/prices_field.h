#pragma once
// Editor of a menu item's prices: one unit price and the ordered sub-price rows. It is
// controlled: it shows what its owner passes and reports every edit as a whole value.
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "kestrio/json.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class PriceRowTile;

class PricesField : public QWidget {
  Q_OBJECT
 public:
  explicit PricesField(const QString& label, QWidget* parent = nullptr);

  // The owner's values; rows keep their tiles (and typing) by "id".
  void setValues(std::optional<QString> unitPrice, const Json& rows, std::optional<QString> originalUnitPrice,
                 const Json& originalRows);
  bool headerDirty() const;
  QLineEdit* unitPriceEdit() const { return unitPrice_; }
  QList<PriceRowTile*> tiles() const;

 signals:
  void unitPriceChanged(const QString& text);
  void rowsChanged(const Json& rows);

 private:
  void rebuild();
  void emitRows(Json rows) { emit rowsChanged(rows); }

  QLabel* label_;
  QLineEdit* unitPrice_;
  QVBoxLayout* rowsBox_;
  std::optional<QString> unitPriceValue_, originalUnitPrice_;
  Json rows_ = Json::array();
  Json originalRows_ = Json::array();
  QHash<QString, QPointer<PriceRowTile>> tilesById_;
  QList<PriceRowTile*> order_;
};

// One sub-price row: size, price, second-language label and prefix flag.
class PriceRowTile : public QFrame {
  Q_OBJECT
 public:
  PriceRowTile(QWidget* parent);
  // A new id resets the fields from the row; the same id leaves them as typed.
  void setRow(int index, int length, const Json& row, bool dirty);
  QLineEdit* sizeEdit() const { return size_; }
  QLineEdit* priceEdit() const { return price_; }
  QLineEdit* lan2Edit() const { return lan2_; }
  QString uid() const { return uid_; }

 signals:
  void changed(const Json& row);
  void removeRequested();
  void moveUpRequested();
  void moveDownRequested();

 private:
  Json row_;
  QString uid_;
  bool first_ = true;
  QLineEdit* size_;
  QLineEdit* price_;
  QLineEdit* lan2_;
  QCheckBox* prefix_;
  QLabel* chip_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace kestrio
