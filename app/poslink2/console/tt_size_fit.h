#pragma once
// The window's size readings the terminal console lays its pages out by.
#include <QSize>

class QWidget;

namespace kestrio::poslink {

class TTSizeFit {
 public:
  // Reads the window's physical size and pixel ratio.
  static void initialize(const QWidget* window);

  static int physicalWidth() { return physicalWidth_; }
  static int physicalHeight() { return physicalHeight_; }
  static double aspectRatio() { return aspectRatio_; }
  static int logicalWidth() { return logicalWidth_; }

 private:
  static int physicalWidth_;
  static int physicalHeight_;
  static double aspectRatio_;
  static int logicalWidth_;
};

}  // namespace kestrio::poslink
