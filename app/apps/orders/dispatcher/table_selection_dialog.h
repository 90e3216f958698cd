#pragma once
// The table picker of "change_table": the rooms as laid out on the floor plan, then the
// walls and tables of one room, each table with its open orders, their oldest server and
// how long it has been open. It changes nothing itself.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/domain/orders/floor_plan.h"
#include "kestrio/json.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

struct ThemeData;

struct _TableSelectionResult {
  std::string tableId;
  std::string roomId;  // the room shown when it was tapped, "" for none
};

// One room or table block: label in bold, scaled down to fit; an info line when high
// enough; the open-order badge at the top right.
class _TableDialogButton : public QWidget {
  Q_OBJECT
 public:
  _TableDialogButton(QString label, QColor background, QColor text, int count = 0,
                     std::optional<QString> serverName = std::nullopt, std::optional<QString> elapsed = std::nullopt,
                     QColor badge = Qt::red, QWidget* parent = nullptr);
  // The dimmer line under the label, "" when the block shows none.
  QString infoLine() const;
  int count() const { return count_; }
  const QString& label() const { return label_; }
  static constexpr int kInfoLineAbove = 50;
  // The node's shape as the editor draws it: its corner (a fraction of the shorter side,
  // 8 px without one), a circle, and its turn in degrees clockwise about the centre.
  void setShape(std::optional<double> radius, double rotation, bool circle);
  // The corner drawn, in pixels of the node's box; 0 for a circle.
  double cornerRadius() const;
  double rotation() const { return rotation_; }
  bool circle() const { return circle_; }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  QColor background_, text_, badge_;
  int count_;
  bool pressed_ = false;  // a touch that began on this tile
  std::optional<QString> server_, elapsed_;
  std::optional<double> radius_;
  double rotation_ = 0;
  bool circle_ = false;
};

class _TableSelectionDialogContent : public OrderDialogFrame {
  Q_OBJECT
 public:
  // `houseData`: the "house" document's data; `orders`: copies of every order of the order
  // session, so the dialog never reads a map the session has replaced meanwhile.
  _TableSelectionDialogContent(QWidget* host, Json houseData, std::vector<Json> orders,
                               std::string currentTableId, std::string currentRoomId, const ThemeData& theme,
                               QDateTime now = QDateTime::currentDateTime());

  const std::optional<std::string>& selectedRoom() const { return selectedRoom_; }
  void selectRoom(std::optional<std::string> roomId);
  void _onTableTap(const std::string& tableId);
  QWidget* drawingArea() const { return area_; }
  QWidget* chipRow() const { return chips_; }
  QString title() const;

 private:
  void redraw();
  void placeBlocks();

  floor_plan::FloorPlan plan_;
  std::vector<Json> orders_;
  std::string currentTable_;
  const ThemeData& theme_;
  QDateTime now_;
  std::optional<std::string> selectedRoom_;
  QLabel* title_;
  QToolButton* back_;
  QWidget* chips_;
  QWidget* area_;
  QLabel* empty_;
  struct Placed {
    QWidget* widget;
    floor_plan::_NodeRef node;
  };
  std::vector<Placed> placed_;

  friend class TableAreaWatcher;
};

QCoro::Task<std::optional<_TableSelectionResult>> _showTableSelectionDialog(
    QWidget* host, std::string roomId, std::string tableId, Json houseData, std::vector<Json> orders,
    const ThemeData& theme);

}  // namespace kestrio
