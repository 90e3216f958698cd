/*
 * Turns layout steps into one text whose characters are the printer's bytes, with columns padded
 * by hand since the printer has no notion of them. The size methods hand back a command and change
 * scale_ at the same moment; padR, padL and center read scale_ to count double-size characters as
 * two columns. LineFormatter wraps and pads through a reference to its printer, so it follows
 * later size changes and must not outlive that printer. Nothing here sends anything.
 */
#include "app/services/printing/printer_base.h"

#include <algorithm>

#include "app/services/printing/printer_commands.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// One character per byte with the same code. The cast to unsigned char keeps a byte of 0x80 or
// more from turning negative, and the view's length lets zero bytes through.
QString command(EscPos id) {
  const std::string_view bytes = escPosBytes(id);
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char b : bytes) text.append(QChar(static_cast<unsigned char>(b)));
  return text;
}

// A store field as header text: control characters removed.
QString headerField(const Json& store, const char* key) {
  // A missing field comes back empty; buildStoreHeader then skips that line, except for the name.
  if (!store.is_object() || !store.contains(key)) return {};
  const Json& value = store.at(key);
  QString text;
  if (value.is_string()) {
    text = QString::fromStdString(value.get<std::string>());
  } else if (value.is_number()) {
    text = QString::fromStdString(numberText(value));
  } else if (value.is_boolean()) {
    text = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  } else if (!value.is_null()) {
    text = QString::fromStdString(value.dump());
  }
  // A line feed inside a field would break the centred line and an ESC would start a command on
  // the printer.
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return text;
}

// Empty parts leave no double blank: "Reno", "" and "89501" give "Reno 89501".
QString joinNonEmpty(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept << part;
  return kept.join(QLatin1Char(' '));
}

}  // namespace

// The transport is held as a plain pointer and not deleted here, so one passed in must outlive the
// printer.
PrinterBase::PrinterBase(PrinterOptions options)
    : ip_(std::move(options.ip)),
      printerName_(std::move(options.printerName)),
      port_(options.port),
      is80mm_(options.is80mm),
      bottomMargin_(options.bottomMargin),
      transport_(options.transport ? options.transport : &IoPrinterTransport::shared()) {}

QString PrinterBase::boldOn() const { return command(EscPos::boldOn); }
QString PrinterBase::boldOff() const { return command(EscPos::boldOff); }

// The scale changes when this is called, not when the text is appended. Keep it in a statement of
// its own before any padding: C++ does not fix which operand of + is evaluated first.
QString PrinterBase::fontHeader() {
  scale_ = 2;
  return command(EscPos::sizeDouble);
}

QString PrinterBase::fontNormal() {
  scale_ = 1;
  return command(EscPos::sizeNormal);
}

QString PrinterBase::fontItem() { return fontNormal(); }

QString PrinterBase::fontScale(int size) {
  return std::clamp(size, 1, 2) == 2 ? fontHeader() : fontNormal();
}

// Gives no command, so the caller must have printed a matching one. Values below 1 become 1
// because the padding divides by the scale.
void PrinterBase::setScale(int scale) { scale_ = scale > 0 ? scale : 1; }

QString PrinterBase::hr(int n, const QString& ch) { return n > 0 ? ch.repeated(n) : QString(); }

QByteArray PrinterBase::feedAndCut() const {
  QByteArray bytes(std::clamp(bottomMargin_, 1, 20), '\n');
  bytes.append(escPosBytes(EscPos::cutPartial).data(), static_cast<qsizetype>(escPosBytes(EscPos::cutPartial).size()));
  return bytes;
}

// The blanks print at the current scale too, so the gap is divided by it: "a" to 6 columns at
// scale 2 measures 2 and gets (6 - 2) / 2 = 2 blanks. An odd gap stays one column short, and
// longer text is not cut.
QString PrinterBase::padR(const QString& text, int n) const {
  const int w = printWidth(stripEsc(text)) * scale_;
  return w < n ? text + QString((n - w) / scale_, QLatin1Char(' ')) : text;
}

// Unlike padR, the width counts embedded commands: right columns hold plain amounts.
QString PrinterBase::padL(const QString& text, int n) const {
  const int w = printWidth(text) * scale_;
  return w < n ? QString((n - w) / scale_, QLatin1Char(' ')) + text : text;
}

// Adds blanks on the left only. Text that is too wide is cut from its stripped form, so a cut
// cannot split a command, but embedded bold or size commands are lost with it.
QString PrinterBase::center(const QString& text, int n) const {
  const QString plain = stripEsc(text);
  const int w = printWidth(plain) * scale_;
  if (w < n) return QString((n - w) / (2 * scale_), QLatin1Char(' ')) + text;
  if (w == n) return text;
  return substringByWidth(plain, n / scale_);
}

LineFormatter PrinterBase::lineFormatter(int leftWidth, int rightWidth, int totalWidth, int indent) {
  return LineFormatter(*this, leftWidth, rightWidth, totalWidth, indent);
}

// Ends with bold off and scale 1, so the lines that follow pad as normal text.
QString PrinterBase::buildStoreHeader(const Json& store, bool printPhone) {
  const int c = columns();
  QString out = fontHeader();
  out += boldOn();
  out += center(headerField(store, "name"), c) + QLatin1Char('\n');
  out += boldOff();
  out += fontNormal();
  const QString phone = headerField(store, "phone");
  if (printPhone && !phone.isEmpty()) out += center(QStringLiteral("Tel: ") + phone, c) + QLatin1Char('\n');
  const QString street = joinNonEmpty({headerField(store, "addr1"), headerField(store, "addr2")});
  if (!street.isEmpty()) out += center(street, c) + QLatin1Char('\n');
  const QString place =
      joinNonEmpty({headerField(store, "city"), headerField(store, "state"), headerField(store, "zip")});
  if (!place.isEmpty()) out += center(place, c) + QLatin1Char('\n');
  return out;
}

// Gives no size command: it expects normal size, at which the rule fills the paper exactly.
QString PrinterBase::buildReportFooter(const QString& cashier, const QString& printedAt, const QString& station) const {
  QString out = QStringLiteral("\n") + hr(columns(), QStringLiteral("=")) + QStringLiteral("\n\n");
  out += QStringLiteral("Cashier: ") + cashier + QLatin1Char('\n');
  out += QStringLiteral("Station: ") + station + QLatin1Char('\n');
  out += QStringLiteral("Printed: ") + printedAt + QLatin1Char('\n');
  out += QStringLiteral("\n\n");
  return out;
}

// continuationWidth_ reads middleWidth_, which works because the class declares middleWidth_
// first.
LineFormatter::LineFormatter(const PrinterBase& printer, int leftWidth, int rightWidth, int totalWidth, int indent)
    : printer_(printer),
      leftWidth_(leftWidth),
      rightWidth_(rightWidth),
      indentText_(indent >= 1 ? QString(indent, QLatin1Char(' ')) : QString()),
      middleWidth_(totalWidth - leftWidth - rightWidth),
      continuationWidth_(middleWidth_ - indent) {}

// Left and middle are cut to their columns, the right text is not. A blank right text adds
// nothing, so such a line ends after the middle column.
QString LineFormatter::lineRaw(const QString& left, const QString& middle, const QString& right) const {
  auto fit = [this](const QString& text, int width) {
    const QString cut = PrinterBase::printWidth(text) > width ? PrinterBase::substringByWidth(text, width) : text;
    return printer_.padR(cut, width);
  };
  QString line = fit(left, leftWidth_) + fit(middle, middleWidth_);
  if (!right.trimmed().isEmpty()) line += printer_.padL(right, rightWidth_);
  return line;
}

QStringList LineFormatter::wrapLines(const QString& left, const QString& middle, const QString& right) const {
  const QString full = indentText_ + middle;
  // A middle column of 0 also ends here: lineRaw then drops the text, where the loop below would
  // give it a line per character.
  if (middleWidth_ >= PrinterBase::printWidth(full) || middleWidth_ < 1) return {lineRaw(left, full, right)};
  // A cut that would fall inside a word moves back to the blank before it, so a cook
  // reads "Truffle" / "Burger" and not "Truffle Burg" / "er"; text without blanks (CJK,
  // one long word) is still cut by width.
  // Marks set side by side ("[seat: 2][VOID]") part between them, so neither breaks.
  auto atWord = [](const QString& text, QString chunk) {
    if (chunk.size() >= text.size() || text.at(chunk.size()).isSpace()) return chunk;
    if (text.at(chunk.size()) == QLatin1Char('[') && chunk.endsWith(QLatin1Char(']'))) return chunk;
    const qsizetype blank = chunk.lastIndexOf(QLatin1Char(' '));
    const qsizetype marks = chunk.lastIndexOf(QStringLiteral("]["));
    // The last "][" wins over an earlier blank, as marks hold blanks themselves: "[seat: 2][VO" is
    // cut to "[seat: 2]".
    if (marks > 0 && marks > blank) {
      chunk.truncate(marks + 1);
      return chunk;
    }
    // If only the indent stands before the blank, going back would give an empty line, so the word
    // is cut instead.
    if (blank > 0 && !chunk.left(blank).trimmed().isEmpty()) chunk.truncate(blank + 1);
    return chunk;
  };
  auto skipBlanks = [](QString text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return text.mid(i);
  };
  // The first cut includes the indent and uses the full middle width; later chunks are cut
  // narrower because their indent is added afterwards.
  const QString first = atWord(full, PrinterBase::substringByWidth(full, middleWidth_));
  QStringList lines{lineRaw(left, first, right)};
  QString rest = skipBlanks(full.mid(first.size()));
  while (!rest.isEmpty()) {
    QString chunk = atWord(rest, PrinterBase::substringByWidth(rest, continuationWidth_));
    if (chunk.isEmpty()) {
      // Every step takes at least one code point, so a too-narrow column cannot stall.
      const bool pair = rest.size() > 1 && rest.at(0).isHighSurrogate() && rest.at(1).isLowSurrogate();
      chunk = rest.left(pair ? 2 : 1);
    }
    lines << lineRaw(QString(), indentText_ + chunk, QString());
    rest = skipBlanks(rest.mid(chunk.size()));
  }
  return lines;
}

QString LineFormatter::lineMaybeOverprint(const QString& left, const QString& middle, const QString& right,
                                          bool voided, bool overprint) const {
  const QStringList lines = wrapLines(left, middle, right);
  QString out;
  if (!(voided && overprint)) {
    for (const QString& line : lines) out += line + QLatin1Char('\n');
    return out;
  }
  const bool priced = !right.trimmed().isEmpty();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // A carriage return without line feed starts again at the left edge of the same line, so the
    // dashes land on the text. The quantity stays unstruck.
    out += lines[i] + QLatin1Char('\r');
    out += QString(std::max(leftWidth_, 0), QLatin1Char(' ')) + QString(std::max(middleWidth_, 0), QLatin1Char('-'));
    if (i == 0 && priced) out += QString(std::max(rightWidth_, 0), QLatin1Char(' '));
    out += QLatin1Char('\n');
  }
  return out;
}

}  // namespace kestrio
