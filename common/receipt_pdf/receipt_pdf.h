#pragma once
// The PDF receipt the stations and the backend both send: a roll 226 points wide, laid
// out top to bottom and exactly as tall as its content. Pango sets the text in the Noto
// fonts the project installs, falling back from one to the next for each script, and
// Cairo writes it, embedding the subset of each font the receipt uses: every script a
// store, item or guest name holds prints, and reads back as text.
#include <string>
#include <vector>

namespace kestrio::receipt_pdf {

struct Style {
  bool bold = false;
  double size = 8;  // points
};
inline constexpr Style kHeader{true, 14};
inline constexpr Style kMedium{true, 10};
inline constexpr Style kBold{true, 8};
inline constexpr Style kNormal{false, 8};

inline constexpr double kPageWidth = 226;
inline constexpr double kMargin = 8;
inline constexpr double kContentWidth = kPageWidth - 2 * kMargin;

// One laid-out piece: a text block (wrapped to `width` when above 0), a line or a box.
struct Piece {
  enum Kind { text, line, box } kind = text;
  double x = 0, y = 0;     // text: the block's top left; line: from; box: top left
  double x2 = 0, y2 = 0;   // line: to; box: width and height
  double width = 0;        // text: wrap width, 0 for one line
  bool centre = false;     // text: centred in its width
  bool struck = false;     // text: struck through
  Style style = kNormal;
  std::string content;     // UTF-8
  double thickness = 0;
};

class Receipt {
 public:
  Receipt();
  ~Receipt();
  Receipt(const Receipt&) = delete;
  Receipt& operator=(const Receipt&) = delete;

  void gap(double points) { y_ += points; }
  void centred(const std::string& text, Style style = kNormal);
  void left(const std::string& text, Style style = kNormal);
  // A label at the left edge and a value at the right edge. When the two do not fit on
  // one line with a gap between them, the value takes a line of its own below, at the
  // right, so they never print over each other.
  void pair(const std::string& label, const std::string& value, Style style = kNormal);
  // An order line: the quantity after `indent` in a box `qtyBox` wide, the label wrapping
  // beside it, the price at the right edge; struck through when voided. The quantity and
  // price stand by the label's first line, or by its middle with `centreVertically`.
  void row(double indent, double qtyBox, const std::string& qty, const std::string& label, const std::string& price,
           bool struck, bool centreVertically);
  void rule(double thickness);
  // A square of dark modules (a QR code), `side` points wide, centred.
  void modules(const std::vector<std::vector<bool>>& dark, double side);

  // The laid-out pieces, top to bottom; for tests.
  const std::vector<Piece>& pieces() const { return pieces_; }
  double height() const { return y_; }
  // The width and height a text takes in a style, wrapped to `width` when above 0.
  std::pair<double, double> measure(const std::string& text, Style style, double width = 0) const;
  // The document: one page as tall as the content plus the margins.
  std::string pdf() const;

 private:
  struct Fonts;
  double textBlock(double x, double y, double width, bool centre, bool struck, Style style, const std::string& text);

  Fonts* fonts_;
  std::vector<Piece> pieces_;
  double y_ = 0;
};

}  // namespace kestrio::receipt_pdf
