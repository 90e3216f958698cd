#pragma once
// A readable rendering of an ESC/POS job: its text with every command shown as a tag
// ("[bold]", "[size 2x2]", "[cut]", "[drawer kick]"), and its raster blocks as images.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <Qt>
#include <vector>

namespace kestrio::demo_printer {

// One step of the job as the paper shows it: printable text in one style, an image, a
// cut or the drawer kick.
struct PrintedPiece {
  enum class Kind { text, image, cut, drawerKick };
  Kind kind = Kind::text;
  QString text;   // text: may hold line breaks
  int image = 0;  // image: index into images
  bool bold = false;
  int width = 1;  // character magnification
  int height = 1;
  Qt::Alignment align = Qt::AlignLeft;
};

struct EscPosRendering {
  QString text;                // image tags read "[image <n>: <w>x<h>]", n counting from 1
  std::vector<QImage> images;  // the raster blocks, in the order they print
  std::vector<PrintedPiece> pieces;
  bool drawerKick = false;
  int cuts = 0;
};

// Printable bytes are read as GB18030 (ASCII as it is), as the printers are sent them.
EscPosRendering renderEscPos(const QByteArray& job);

}  // namespace kestrio::demo_printer
