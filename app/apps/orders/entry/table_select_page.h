#pragma once
// The table stage of a new dine-in order: the store's rooms, then the tables and walls
// of the chosen room at their places on the plan, each table with its open orders,
// server, age, split tickets and a blinking bell while an order asks for attention.
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/domain/orders/floor_plan.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace kestrio {

class AppBar;
class OrderSession;
class StoreContext;
struct AppBarActions;
struct ThemeData;

// One room or table on the plan.
class _NodeButton : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QString label;
    QColor color, textColor;
    int orderCount = 0;
    int splitCount = 0;
    bool attention = false;
    std::optional<QString> serverName;
    std::optional<QString> elapsed;
    QString shape = QStringLiteral("rect");
    std::optional<double> radius;
    double rotation = 0;
    bool tappable = true;
    QColor errorColor, inverseSurface;
  };
  explicit _NodeButton(Inputs inputs, QWidget* parent = nullptr);
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return in_; }
  bool blinking() const;
  qreal opacity() const { return opacity_; }
  // The second line: server and age joined by " · "; empty without both.
  QString secondLine() const;
  // The corner drawn, in pixels of the node's box; 0 for a circle.
  double cornerRadius() const;

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QRectF body() const;
  void syncBlink();
  Inputs in_;
  QVariantAnimation* _blinkCtrl;
  qreal opacity_ = 1.0;
};

// A room tab with room above and right of it for its count badge, which sits over the
// tab's top-right corner.
class _RoomTab : public QWidget {
 public:
  static constexpr int kBadgeRoom = 9;  // half the badge's height
  // Takes both; `badge` may be null.
  _RoomTab(QPushButton* tab, QLabel* badge, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  QPushButton* tab_;
  QLabel* badge_;
};

class TableSelectPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    OrderSession* orders = nullptr;
    StoreContext* store = nullptr;     // the "house" plan and the last room; none: no layout
    const ThemeData* theme = nullptr;  // none: the modern preset
    std::shared_ptr<const AppBarActions> actions = nullptr;
    std::function<QDateTime()> clock;  // none: the system clock
    std::function<void()> haptic;      // none: the platform's heavy pulse
  };
  TableSelectPage(Deps deps, std::optional<QString> initialRoomId, QWidget* parent = nullptr);

  const std::optional<std::string>& selectedRoomId() const { return _selectedRoomId; }
  // The buttons of the plan as shown now, rooms or tables, by node id.
  _NodeButton* nodeButton(const std::string& id) const;
  QWidget* wallWidget(const std::string& id) const;
  QString emptyText() const;  // "" while the plan shows nodes
  AppBar* appBar() const { return bar_; }
  // The row of room tabs (shown while a room is), and one room's tab holder with its
  // tab and, while the room has open orders, its count badge.
  QScrollArea* roomTabs() const { return tabs_; }
  QWidget* roomTab(const std::string& roomId) const;
  const std::set<std::string>& attentionTables() const { return _attentionTables; }

  void _onRoomTap(const std::string& roomId);
  void tapTable(const std::string& tableId);
  void rebuild();

 signals:
  void backRequested();
  void tableSelected(const QString& tableId, const QString& roomId);

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _loadNodes();
  void _checkAttentionAlerts(const floor_plan::OpenOrderCounts& counts);
  void _clearAttention(const floor_plan::_TableOrderInfo* info);
  void _buildRoomTabs(const floor_plan::OpenOrderCounts& counts);
  void placeNodes();

  Deps deps_;
  std::optional<QString> initialRoomId_;
  std::optional<std::string> _selectedRoomId;
  floor_plan::FloorPlan _nodes;
  bool _initialRoomApplied = false;
  std::set<std::string> _attentionTables;
  floor_plan::OpenOrderCounts counts_;
  AppBar* bar_;
  QScrollArea* tabs_;
  QHBoxLayout* tabsLayout_;
  QWidget* canvas_;
  QLabel* empty_;
  struct Placed {
    enum class Kind { room, table, wall };
    std::string id;
    _NodeButton* widget;
    floor_plan::_NodeRef node;
    Kind kind;
  };
  std::vector<Placed> placed_;
};

}  // namespace kestrio
