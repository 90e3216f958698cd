#pragma once
// One square picture tile of the gallery page and the picker: the picture (or a
// symbol for a picture known only from its row), a selection marker at the top left
// that fades over 120 ms, and the title on a band at the bottom.
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace kestrio {

class NetworkImageLoader;

class GalleryTile : public QWidget {
 public:
  struct Look {
    QString url;    // empty: `glyph` in the middle instead of a picture
    QString glyph;  // the symbol for a row-only picture
    QString title;  // shown when not blank
    bool selected = false;
  };
  GalleryTile(const Look& look, QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);

  std::function<void()> onTap;
  std::function<void()> onLongPress;
  std::function<void()> onMarker;  // the marker's own tap; the tile's tap when none

  bool selected() const { return selected_; }
  void setSelected(bool on);
  QWidget* picture() const { return picture_; }
  QWidget* marker() const { return marker_; }
  // 0 unselected .. 1 selected, animated.
  double markerLevel() const { return level_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* picture_ = nullptr;
  QWidget* marker_ = nullptr;
  QLabel* band_ = nullptr;
  QTimer* press_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
  bool selected_ = false;
  bool longFired_ = false;
  double level_ = 0.0;
};

// The broken-picture symbol every gallery picture shows when it does not load.
QString galleryBrokenGlyph();

}  // namespace kestrio
