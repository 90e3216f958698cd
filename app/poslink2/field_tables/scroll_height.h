#pragma once

namespace kestrio::poslink {

struct ScrollHeight {
  // The step the console's scroll buttons move a pane by: the screen's logical
  // height less 300.
  static double getScrollHeight(double screenHeight) { return screenHeight - 300; }
};

}  // namespace kestrio::poslink
