#pragma once
// The window's metrics the terminal console lays its pages out by, read once, and the
// console's orientation flag.
class QWidget;

namespace kestrio::poslink {

class TTSizeFit {
 public:
  // Reads the window's physical size and pixel ratio.
  static void initialize(const QWidget* window);

  // 0 before initialize.
  static int physicalWidth() { return physicalWidth_; }
  static int physicalHeight() { return physicalHeight_; }
  static double pixelRatio() { return pixelRatio_; }
  // Width / height; 0 before initialize.
  static double aspectRatio() { return aspectRatio_; }

  // Written by the console page at each layout; false until the first.
  static bool isPortrait() { return isPortrait_; }
  static void setPortrait(bool portrait) { isPortrait_ = portrait; }

 private:
  static int physicalWidth_;
  static int physicalHeight_;
  static double pixelRatio_;
  static double aspectRatio_;
  static bool isPortrait_;
};

}  // namespace kestrio::poslink
