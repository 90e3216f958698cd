#pragma once
// A readable rendering of an ESC/POS job: its text with every command shown as a tag
// ("[bold]", "[size 2x2]", "[cut]", "[drawer kick]"), and its raster blocks as images.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace kestrio::demo_printer {

struct EscPosRendering {
  QString text;                // image tags read "[image <n>: <w>x<h>]", n counting from 1
  std::vector<QImage> images;  // the raster blocks, in the order they print
  bool drawerKick = false;
  int cuts = 0;
};

// Printable bytes are read as GB18030 (ASCII as it is), as the printers are sent them.
EscPosRendering renderEscPos(const QByteArray& job);

}  // namespace kestrio::demo_printer
