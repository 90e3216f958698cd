/*
 * Lays a receipt out as a list of positioned pieces and later replays that list into a one-page
 * PDF held in a string. Each layout method appends its pieces at the running height y_ and then
 * moves y_ down by the space they took, so the order of calls is the order on the roll. Sizes come
 * from Pango layouts made on an off-screen surface; pdf() builds its layouts through the same
 * helper with the same font options, so text wraps where it was measured to wrap. pdf() changes
 * neither the pieces nor the height.
 */
#include "receipt_pdf/receipt_pdf.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

namespace kestrio::receipt_pdf {
namespace {

// Latin, Greek and Cyrillic from the mono face of Noto CJK, Hangul and the Chinese and
// Japanese characters from it too; Vietnamese and other accented Latin fall back to
// Noto Sans. Pango picks per character along the list.
constexpr const char* kFamilies = "Noto Sans Mono CJK SC,Noto Sans,Noto Sans CJK SC,DejaVu Sans Mono";

// Unhinted metrics: a text measures the same on the measuring surface and on the page.
void useReceiptFontOptions(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Pango takes UTF-8 only: anything else in a stored name is shown as its replacement
// character rather than dropping the whole text.
std::string validUtf8(const std::string& text) {
  // The length is passed explicitly, so a zero byte inside the text counts as invalid and is
  // replaced too, instead of ending the text early.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Serves both measuring and drawing, which keeps the two in step: a setting that changes a text's
// size belongs here, not at one of the callers. A width of 0 leaves the layout's width unset, so
// nothing wraps.
LayoutPtr makeLayout(PangoContext* context, const std::string& text, Style style, double width, bool centre,
                     bool struck) {
  LayoutPtr layout(pango_layout_new(context));
  const std::string valid = validUtf8(text);
  pango_layout_set_text(layout.get(), valid.c_str(), -1);
  PangoFontDescription* font = pango_font_description_from_string(kFamilies);
  // An absolute size is in surface units, which are points in the PDF, so no screen resolution
  // scales it: size 8 becomes 8 * 1024 = 8192 Pango units.
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  if (width > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    // Lines break between words where they can and inside a word when it is wider than the line by
    // itself.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  if (centre) pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  if (struck) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attributes);
    // The layout holds its own reference to the list, so the one taken at creation is dropped
    // here.
    pango_attr_list_unref(attributes);
  }
  return layout;
}

// The logical rectangle counts full line height and spaces, not only inked areas, so a lone space
// still measures one line high; textBlock relies on that.
std::pair<double, double> extentOf(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

// Cairo hands the PDF over in chunks; appending each in turn builds the file in the string that
// pdf() passes as the closure.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct Receipt::Fonts {
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  PangoContext* context = nullptr;
};

Receipt::Receipt() : fonts_(new Fonts) {
  // Null extents make the recording surface unbounded. Nothing is drawn on it; it only gives
  // measure() a context to lay text out in.
  fonts_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  fonts_->cairo = cairo_create(fonts_->surface);
  fonts_->context = pango_cairo_create_context(fonts_->cairo);
  useReceiptFontOptions(fonts_->context);
}

Receipt::~Receipt() {
  g_object_unref(fonts_->context);
  cairo_destroy(fonts_->cairo);
  cairo_surface_destroy(fonts_->surface);
  delete fonts_;
}

std::pair<double, double> Receipt::measure(const std::string& text, Style style, double width) const {
  return extentOf(makeLayout(fonts_->context, text, style, width, false, false).get());
}

// Stores the text as a piece and returns its height without moving y_, so a caller can set two
// blocks side by side and then advance once by the taller.
double Receipt::textBlock(double x, double y, double width, bool centre, bool struck, Style style,
                          const std::string& text) {
  // An empty text is measured as one space and so takes up a line, while its stored piece stays
  // empty.
  const double height = measure(text.empty() ? std::string(" ") : text, style, width).second;
  Piece piece;
  piece.kind = Piece::text;
  piece.x = x;
  piece.y = y;
  piece.width = width;
  piece.centre = centre;
  piece.struck = struck;
  piece.style = style;
  piece.content = text;
  pieces_.push_back(std::move(piece));
  return height;
}

void Receipt::centred(const std::string& text, Style style) {
  y_ += textBlock(kMargin, y_, kContentWidth, true, false, style, text);
}

void Receipt::left(const std::string& text, Style style) {
  y_ += textBlock(kMargin, y_, kContentWidth, false, false, style, text);
}

void Receipt::pair(const std::string& label, const std::string& value, Style style) {
  if (value.empty()) {
    left(label, style);
    return;
  }
  const auto [valueWidth, valueHeight] = measure(value, style);
  // A value 50 points wide starts at 8 + 160 = 168 and ends at the right margin, 218. One wider
  // than the 210 points of content starts at the left margin and is wrapped below.
  const double right = kMargin + std::max(0.0, kContentWidth - valueWidth);
  if (label.empty()) {
    y_ += textBlock(right, y_, valueWidth > kContentWidth ? kContentWidth : 0, false, false, style, value);
    return;
  }
  const auto [labelWidth, labelHeight] = measure(label, style);
  // The smallest gap is one font size. At size 8, a label of 100 and a value of 102 fill exactly
  // 210 and share the line; a value of 103 goes below.
  if (labelWidth + style.size + valueWidth <= kContentWidth) {
    textBlock(kMargin, y_, 0, false, false, style, label);
    textBlock(right, y_, 0, false, false, style, value);
    y_ += std::max(labelHeight, valueHeight);
    return;
  }
  // Too long for one line: the label wraps across the width and the value follows it.
  y_ += textBlock(kMargin, y_, kContentWidth, false, false, style, label);
  y_ += textBlock(right, y_, valueWidth > kContentWidth ? kContentWidth : 0, false, false, style, value);
}

void Receipt::row(double indent, double qtyBox, const std::string& qty, const std::string& label,
                  const std::string& price, bool struck, bool centreVertically) {
  const Style style = kNormal;
  // With no indent and a 20-point quantity box the room is 190, so a price up to 91 points wide
  // (91 + 4 = 95) stays beside the label.
  const double room = kContentWidth - indent - qtyBox;
  const double priceWidth = price.empty() ? 0 : measure(price, style).first;
  // A price wider than half the line's room takes a line of its own below the label.
  const bool priceBeside = !price.empty() && priceWidth + 4 <= room / 2;
  const double labelX = kMargin + indent + qtyBox;
  // The floor of one font size keeps the width above 0 when indent and box use up the room; a
  // width of 0 would turn wrapping off.
  const double labelWidth = std::max(style.size, room - (priceBeside ? priceWidth + 4 : 0));
  const double top = y_ + 1;
  const double lineHeight = measure("Ag", style).second;
  const double labelHeight = textBlock(labelX, top, labelWidth, false, struck, style, label);
  // Beside a label 30 points high with 10-point lines, centring moves quantity and price down by
  // (30 - 10) / 2 = 10, level with the middle line.
  const double beside = centreVertically ? top + (labelHeight - lineHeight) / 2 : top;
  if (!qty.empty()) textBlock(kMargin + indent, beside, 0, false, false, style, qty);
  y_ = top + std::max(labelHeight, lineHeight);
  if (priceBeside) {
    textBlock(kMargin + kContentWidth - priceWidth, beside, 0, false, false, style, price);
  } else if (!price.empty()) {
    // A price on its own line ends at the right margin, unless it is wider than the room; then it
    // wraps from the label's left edge.
    const bool wraps = priceWidth > room;
    y_ += textBlock(wraps ? labelX : kMargin + kContentWidth - priceWidth, y_, wraps ? room : 0, false, false, style,
                    price);
  }
  y_ += 1;
}

void Receipt::rule(double thickness) {
  Piece piece;
  piece.kind = Piece::line;
  piece.x = kMargin;
  // The line runs through the middle of the 16 points the rule takes up.
  piece.y = y_ + 8;
  piece.x2 = kMargin + kContentWidth;
  piece.y2 = y_ + 8;
  piece.thickness = thickness;
  pieces_.push_back(piece);
  y_ += 16;
}

void Receipt::modules(const std::vector<std::vector<bool>>& dark, double side) {
  // An empty matrix takes no height, and returning here keeps the division below from dividing by
  // zero.
  if (dark.empty()) return;
  // The row count sets the module size for both directions: 25 rows at a side of 100 give modules
  // of 4 points.
  const double module = side / static_cast<double>(dark.size());
  const double x0 = kMargin + (kContentWidth - side) / 2;
  for (std::size_t r = 0; r < dark.size(); ++r)
    for (std::size_t c = 0; c < dark[r].size(); ++c) {
      if (!dark[r][c]) continue;
      Piece piece;
      piece.kind = Piece::box;
      piece.x = x0 + static_cast<double>(c) * module;
      piece.y = y_ + static_cast<double>(r) * module;
      piece.x2 = module;
      piece.y2 = module;
      pieces_.push_back(piece);
    }
  y_ += side;
}

std::string Receipt::pdf() const {
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &out, kPageWidth, y_ + 2 * kMargin);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Receipt");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Kestrio");
  cairo_t* cairo = cairo_create(surface);
  PangoContext* context = pango_cairo_create_context(cairo);
  useReceiptFontOptions(context);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  // Pieces count y from 0, so this shift makes the top margin. Their x already includes the side
  // margin, hence no shift across.
  cairo_translate(cairo, 0, kMargin);
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::text: {
        LayoutPtr layout = makeLayout(context, piece.content, piece.style, piece.width, piece.centre, piece.struck);
        cairo_move_to(cairo, piece.x, piece.y);
        pango_cairo_show_layout(cairo, layout.get());
        break;
      }
      case Piece::line:
        cairo_set_line_width(cairo, piece.thickness);
        cairo_move_to(cairo, piece.x, piece.y);
        cairo_line_to(cairo, piece.x2, piece.y2);
        cairo_stroke(cairo);
        break;
      case Piece::box:
        cairo_rectangle(cairo, piece.x, piece.y, piece.x2, piece.y2);
        cairo_fill(cairo);
        break;
    }
  }
  g_object_unref(context);
  cairo_destroy(cairo);
  // Finishing makes Cairo write the rest of the file through appendTo, so it has to come before
  // out is returned.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace kestrio::receipt_pdf
