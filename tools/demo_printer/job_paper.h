#pragma once
// The demo printer's picture of a job: the paper as an 80 mm printer lets it out, text in
// a monospace font on the printer's columns, each image where it prints.
#include <QImage>
#include <QString>

namespace kestrio::demo_printer {

struct EscPosRendering;

// The columns a text takes on the printer: a character of two or more bytes in GB18030
// prints two columns wide.
int printColumns(const QString& text);

// Bold and sizes as printed, alignment per line, a cut as a dashed line and the drawer
// kick as a grey note. One column is kCellWidth pixels, one raster dot one pixel.
constexpr int kCellWidth = 12;
QImage paintJob(const EscPosRendering& rendering, int columns = 48);

}  // namespace kestrio::demo_printer
