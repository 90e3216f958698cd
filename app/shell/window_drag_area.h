#pragma once
// Makes a bar's background move the frameless window, as the title bar does.
class QWidget;

namespace kestrio {

void makeWindowDragArea(QWidget* bar);

}  // namespace kestrio
