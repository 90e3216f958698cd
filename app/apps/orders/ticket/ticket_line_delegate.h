#pragma once
// Draws one ticket line per row of the line model: status bar, quantity, label, chips,
// price and strike line, then its sub-price choices and modifiers as a list or as
// chips. The same geometry serves painting, row heights and hit-testing.
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace kestrio {

struct TicketLineContent;

class TicketLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    int height = 0;
    QRect frame;  // the bordered box
    QRect main;   // the line's own row: its tap target
    QRect bar, qty, label, price;
    QStringList labelLines;
    std::vector<QRect> chips;      // discount, then hold time
    std::vector<QRect> subPrices;  // one per chip
    std::vector<QRect> mods;       // one per modifier entry
    std::vector<QStringList> modNames;
  };
  enum class HitKind { none, line, modifier, subPrice };
  struct Hit {
    HitKind kind = HitKind::none;
    int index = -1;
  };

  static constexpr int kGap = 2;  // between entries
  static constexpr int kPriceColumn = 76;
  static constexpr int kSubPriceMinWidth = 110;

  explicit TicketLineDelegate(QObject* parent = nullptr);

  void setBaseFont(const QFont& font);
  // Called the first time a row is drawn, with its row number.
  std::function<void(int row)> onRowBuilt;
  // How far a line is drawn as selected, 0 to 1, while its selection fades in or out;
  // none: at once.
  std::function<qreal(const TicketLineContent& line)> selectionLevel;

  Geometry geometry(const TicketLineContent& line, int width) const;
  Hit hitTest(const TicketLineContent& line, int width, const QPoint& pointInRow) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Rows whose content changed: their geometry is measured again.
  void forgetRows(int first, int last);
  void forgetAll();

 private:
  void paintLine(QPainter& p, const TicketLineContent& line, const Geometry& g, const QWidget* view) const;
  void paintSeparator(QPainter& p, const TicketLineContent& line, const QRect& rect, const QWidget* view) const;
  qreal levelOf(const TicketLineContent& line) const;
  const Geometry& cachedGeometry(const QModelIndex& index, int width) const;

  QFont label_, labelBold_, qty_, price_, chip_, mod_, modBold_;
  mutable QHash<int, std::pair<int, Geometry>> cache_;
};

}  // namespace kestrio
