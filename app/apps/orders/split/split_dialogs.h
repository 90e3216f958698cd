#pragma once
// The dialogs of the split, merge, guest and server actions: the item split count, the
// guest count with its two pads, a yes-or-no question, the server picker and the order
// picker of a merge.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;

namespace kestrio {

// Number pad arithmetic shared by the count dialogs: a digit typed after the value (a
// lone 0 is replaced), the last digit taken off, each clamped to 0..max.
int padDigit(int value, const QString& digit, int max);
int padBackspace(int value);

class _ItemSplitDialogContent : public OrderDialogFrame {
  Q_OBJECT
 public:
  // `title`: "Item Split", or "Even Split" for the whole order's split.
  explicit _ItemSplitDialogContent(QWidget* host, const QString& title = QStringLiteral("Item Split"));
  int value() const { return value_; }
  void _onDigit(const QString& digit);
  void _onBackspace();
  void _onClear();
  QLabel* heading() const { return heading_; }
  QPushButton* splitButton() const { return split_; }

 private:
  void redraw();
  int value_ = 0;
  QLabel* heading_;
  QPushButton* split_;
};

// 2..99, or none when cancelled or dismissed.
QCoro::Task<std::optional<int>> _showItemSplitDialog(QWidget* host, QString title = QStringLiteral("Item Split"));

struct _GuestCountResult {
  int adults = 0;
  int kids = 0;
};

class _GuestCountDialogContent : public OrderDialogFrame {
  Q_OBJECT
 public:
  _GuestCountDialogContent(QWidget* host, int adults, int kids);
  int adults() const { return adults_; }
  int kids() const { return kids_; }
  void _setAdults(int value);
  void _setKids(int value);
  QPushButton* saveButton() const { return save_; }

 private:
  void redraw();
  int adults_;
  int kids_;
  QLabel* adultsShown_;
  QLabel* kidsShown_;
  QPushButton* save_;
};

QCoro::Task<std::optional<_GuestCountResult>> _showGuestCountDialog(QWidget* host, int adults, int kids);

// A title, a text and two buttons; true only for the confirming one.
class ConfirmDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  // An empty cancelLabel shows the confirming button alone.
  ConfirmDialog(QWidget* host, const QString& title, const QString& text, const QString& cancelLabel,
                const QString& confirmLabel);
};
QCoro::Task<bool> showConfirmDialog(QWidget* host, QString title, QString text, QString cancelLabel,
                                    QString confirmLabel);

// "Select Server": one tile per employee ({"id", "name"} maps), the current one marked.
class ServerSelectionDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  ServerSelectionDialog(QWidget* host, const std::string& currentId, const Json& employees);
};
QCoro::Task<std::optional<std::string>> _showServerSelectionDialog(QWidget* host, std::string currentId,
                                                                   Json employees);

// "Select Order to Merge": a grid of order tiles; the tapped tile's order id.
class OrderSelectionDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  OrderSelectionDialog(QWidget* host, const std::vector<RecallTileData>& tiles);
};
QCoro::Task<std::optional<std::string>> _showOrderSelectionDialog(QWidget* host, std::vector<RecallTileData> tiles);

}  // namespace kestrio
