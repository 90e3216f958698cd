#pragma once
// An ESC/POS job read back the way the printer lays it out, written apart from the
// printer layer: each printed line's width in normal-size columns with the character
// size in force, so a test can find the lines that wrap on the paper.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

namespace kestrio::testing {

struct PrintedLine {
  int number = 0;   // 1 for the job's first line
  int columns = 0;  // normal-size columns the line takes
  QByteArray text;  // its printable bytes
};

// Every line of the job wider than paperColumns normal-size columns.
inline std::vector<PrintedLine> linesWiderThanPaper(const QByteArray& job, int paperColumns) {
  std::vector<PrintedLine> wide;
  auto at = [&job](qsizetype i) { return i < job.size() ? static_cast<unsigned char>(job[i]) : 0u; };
  int scale = 1;  // the character width in force
  PrintedLine line{1, 0, {}};
  int column = 0;  // where the head is; a carriage return starts the line again
  auto feed = [&] {
    line.columns = std::max(line.columns, column);
    if (line.columns > paperColumns) wide.push_back(line);
    line = PrintedLine{line.number + 1, 0, {}};
    column = 0;
  };
  for (qsizetype i = 0; i < job.size();) {
    const unsigned c = at(i);
    if (c == '\n') {
      feed();
      ++i;
    } else if (c == '\r') {
      line.columns = std::max(line.columns, column);
      column = 0;
      ++i;
    } else if (c == 0x1B) {
      const unsigned op = at(i + 1);
      if (op == '@') {
        scale = 1;
        i += 2;
      } else if (op == '!') {
        scale = (at(i + 2) & 0x20) ? 2 : 1;
        i += 3;
      } else if (op == 'p') {
        i += 5;
      } else {
        i += 3;
      }
    } else if (c == 0x1D) {
      const unsigned op = at(i + 1);
      if (op == '!') {
        scale = static_cast<int>((at(i + 2) >> 4) & 0x07) + 1;
        i += 3;
      } else if (op == 'v' && at(i + 2) == '0') {
        const qsizetype rowBytes = at(i + 4) | at(i + 5) << 8;
        const qsizetype rows = at(i + 6) | at(i + 7) << 8;
        i += 8 + rowBytes * rows;
      } else if (op == 'V') {
        i += at(i + 2) >= 'A' ? 4 : 3;
      } else if (op == '(') {
        i += 5 + (at(i + 3) | at(i + 4) << 8);
      } else {
        i += 3;
      }
    } else if (c < 0x20) {
      ++i;
    } else if (c < 0x80) {
      column += scale;
      line.text += static_cast<char>(c);
      ++i;
    } else {
      // GB18030: a two-byte character, or four bytes when the second is a digit; either
      // prints as one full-width glyph.
      const qsizetype n = at(i + 1) >= '0' && at(i + 1) <= '9' ? 4 : 2;
      column += 2 * scale;
      line.text += job.mid(i, n);
      i += n;
    }
  }
  if (column > 0 || line.columns > 0) feed();
  return wide;
}

// The wide lines as readable text for a failure message, empty when there are none.
inline std::string describeWideLines(const std::vector<PrintedLine>& lines, int paperColumns) {
  std::string out;
  for (const PrintedLine& l : lines)
    out += "line " + std::to_string(l.number) + ": " + std::to_string(l.columns) + " of " +
           std::to_string(paperColumns) + " columns: \"" + l.text.toStdString() + "\"\n";
  return out;
}

}  // namespace kestrio::testing
