#pragma once
// Draws one ticket line per row of the line model: status bar, quantity, label, chips,
// price and strike line, then its sub-price choices and modifiers as a list or as
// chips. The same geometry serves painting, row heights and hit-testing.
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/apps/orders/ticket/ticket_line_content.h"

namespace kestrio {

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

  // Measures and drawings are kept per line and reused while the line's content, the
  // width and the tones are the same, so a list laid out or painted again after an
  // edit measures and draws only the lines that changed.
  void forgetAll();
  // Drops what is kept for lines no longer among `lines`.
  void keepOnly(const std::vector<TicketLineContent>& lines);
  // Rows drawn from a kept picture since the delegate was made (for tests).
  int reusedDrawings() const { return reused_; }

 private:
  static constexpr std::size_t kTones = 12;
  struct Kept {
    TicketLineContent line;
    int width = -1;
    Geometry geometry;
    QPixmap picture;  // the row as drawn at rest (selected or not); null until drawn
    qreal level = -1;
    std::array<QRgb, kTones> tones{};
  };
  Kept& keptFor(const TicketLineContent& line, int row, int width) const;
  void paintLine(QPainter& p, const TicketLineContent& line, const Geometry& g, const QWidget* view) const;
  void paintSeparator(QPainter& p, const TicketLineContent& line, const QRect& rect, const QWidget* view) const;
  qreal levelOf(const TicketLineContent& line) const;
  const Geometry& cachedGeometry(const QModelIndex& index, int width) const;

  QFont label_, labelBold_, qty_, price_, chip_, mod_, modBold_;
  // By line id; a line without one by its row.
  mutable std::unordered_map<std::string, Kept> kept_;
  mutable int pictures_ = 0;
  mutable int reused_ = 0;
};

}  // namespace kestrio
