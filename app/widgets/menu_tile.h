#pragma once
// The large tile of the home and admin menus: icon and label centred, scaled to the
// tile, with optional corner badges.
#include <QColor>
#include <QFrame>
#include <functional>
#include <optional>

namespace kestrio {

struct TileSpec {
  QString label;
  QString icon;  // glyph
  std::function<void()> onTap;
  QWidget* topRightBadge = nullptr;    // taken over by the tile
  QWidget* bottomLeftBadge = nullptr;  // taken over by the tile
  std::optional<QColor> color;         // accent; the theme's primary otherwise
};

class MenuTile : public QFrame {
  Q_OBJECT
 public:
  explicit MenuTile(TileSpec spec, QWidget* parent = nullptr);
  const QString& label() const { return spec_.label; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  QSize sizeHint() const override { return {160, 140}; }

 private:
  TileSpec spec_;
};

}  // namespace kestrio
