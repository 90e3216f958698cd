/*
 * Turns the raw bytes of an ESC/POS job into readable text with bracketed tags and, alongside it,
 * a list of pieces for drawing the paper. One pass gathers printable bytes, and an introducer byte
 * first closes them as a run in the style in force, so a command affects just the text after it.
 * Images, cuts and two-dimensional codes are handled ahead of the table of fixed-length commands.
 * A truncated image or table command leaves a tag and ends the pass, keeping what was read before
 * it.
 */
#include "tools/demo_printer/escpos_rendering.h"

#include <QStringDecoder>

namespace kestrio::demo_printer {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kFs = 0x1C;

// Commands of fixed length: introducer, command byte, argument bytes and how to tag it.
struct Fixed {
  char introducer;
  char command;
  // Bytes after the command byte: the whole command takes 2 + args, so the drawer kick with 3
  // takes 5. A wrong count would make argument bytes print as text or swallow the start of what
  // follows.
  int args;
  const char* tag;  // "%1" stands for the first argument's value
};
constexpr Fixed kFixed[] = {
    {kEsc, '@', 0, "[init]"},        {kEsc, 'E', 1, "[bold %1]"},       {kEsc, 'G', 1, "[double strike %1]"},
    {kEsc, '-', 1, "[underline %1]"}, {kEsc, 'a', 1, "[align %1]"},      {kEsc, '!', 1, "[mode %1]"},
    {kEsc, 'd', 1, "[feed %1]"},     {kEsc, 'J', 1, "[feed dots %1]"},  {kEsc, 't', 1, "[code page %1]"},
    {kEsc, 'M', 1, "[font %1]"},     {kEsc, '2', 0, "[line spacing]"},  {kEsc, '3', 1, "[line spacing %1]"},
    {kEsc, 'p', 3, "[drawer kick]"}, {kEsc, 'R', 1, "[charset %1]"},    {kEsc, '{', 1, "[upside down %1]"},
    {kGs, '!', 1, "[size %1]"},      {kGs, 'B', 1, "[reverse %1]"},     {kGs, 'L', 2, "[left margin]"},
    {kGs, 'W', 2, "[print width]"},  {kGs, 'h', 1, "[barcode height %1]"},
    {kFs, '&', 0, "[kanji on]"},     {kFs, '.', 0, "[kanji off]"},      {kFs, '!', 1, "[kanji mode %1]"},
};

// Goes through unsigned char because char may be signed: 0x80 must read as 128, or lengths and
// shifts built from it would turn negative.
int at(const QByteArray& b, qsizetype i) { return static_cast<unsigned char>(b.at(i)); }

QString argText(char introducer, char command, int value) {
  // High nibble is width, low nibble height, both stored less one: 0x10 gives "2x1" and 0x11 gives
  // "2x2".
  if (introducer == kGs && command == '!') return QStringLiteral("%1x%2").arg((value >> 4) + 1).arg((value & 0x0F) + 1);
  if (introducer == kEsc && command == 'E') return value & 1 ? QStringLiteral("on") : QStringLiteral("off");
  if (introducer == kEsc && command == 'a') {
    static const char* const sides[] = {"left", "center", "right"};
    // The argument may be a number or its ASCII digit, and '0' is 48, so 1 and 49 both give
    // "center" while 3 gives "?".
    return QString::fromLatin1(value % 48 < 3 ? sides[value % 48] : "?");
  }
  return QString::number(value);
}

// What a fixed command changes in the text style.
void applyStyle(PrintedPiece& style, char introducer, char command, int value) {
  if (introducer == kEsc && command == '@') {
    // Initialising drops alignment as well as weight and size.
    style = PrintedPiece();
  } else if (introducer == kEsc && command == 'E') {
    style.bold = value & 1;
  } else if (introducer == kGs && command == '!') {
    style.width = (value >> 4) + 1;
    style.height = (value & 0x0F) + 1;
  } else if (introducer == kEsc && command == '!') {
    // Print modes: emphasised, double height, double width.
    style.bold = value & 0x08;
    // One byte sets all three properties, so a mode of 0 also clears bold switched on by ESC E.
    style.height = value & 0x10 ? 2 : 1;
    style.width = value & 0x20 ? 2 : 1;
  } else if (introducer == kEsc && command == 'a') {
    const int side = value % 48;
    // Values outside the three sides fall back to left here, though their tag shows "?".
    style.align = side == 1 ? Qt::AlignHCenter : side == 2 ? Qt::AlignRight : Qt::AlignLeft;
  }
}

QString hexTag(int byte) { return QStringLiteral("[0x%1]").arg(byte, 2, 16, QLatin1Char('0')); }

}  // namespace

EscPosRendering renderEscPos(const QByteArray& job) {
  EscPosRendering out;
  // One decoder serves the whole job. The trailing bytes of a GB18030 character are never below
  // 0x30, so the byte scan for introducers and control codes cannot split a character.
  QStringDecoder decode("GB18030");
  QByteArray pending;  // printable bytes not yet decoded
  PrintedPiece style;  // the printer's current text style
  // Must run before the style changes or a tag is added, or text would take the wrong style or
  // land after the tag.
  auto flush = [&] {
    if (pending.isEmpty()) return;
    const QString text = decode(pending);
    out.text += text;
    PrintedPiece piece = style;
    piece.text = text;
    out.pieces.push_back(std::move(piece));
    pending.clear();
  };
  // Adds a piece without text; it takes over the current alignment but no other style.
  auto mark = [&](PrintedPiece::Kind kind, int image = 0) {
    PrintedPiece piece;
    piece.kind = kind;
    piece.align = style.align;
    piece.image = image;
    out.pieces.push_back(std::move(piece));
  };
  const qsizetype n = job.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = job.at(i);
    const bool introducer = c == kEsc || c == kGs || c == kFs;
    if (!introducer) {
      const int byte = at(job, i);
      // Line feeds stay inside the run; other control bytes show up as a hex tag in the text and
      // add no piece.
      if (byte >= 0x20 || c == '\n') {
        pending += c;
      } else {
        flush();
        out.text += hexTag(byte);
      }
      ++i;
      continue;
    }
    flush();
    if (i + 1 >= n) {
      out.text += hexTag(at(job, i));
      break;
    }
    const char command = job.at(i + 1);
    // GS v 0 m xL xH yL yH: a raster block of (xL + 256 xH) bytes by (yL + 256 yH) rows.
    if (c == kGs && command == 'v' && i + 7 < n && job.at(i + 2) == '0') {
      // Sizes are low byte first: 48, 0, 0, 1 means 48 bytes by 256 rows, an image 384 dots wide
      // with 12288 data bytes.
      const int bytesPerRow = at(job, i + 4) | (at(job, i + 5) << 8);
      const int rows = at(job, i + 6) | (at(job, i + 7) << 8);
      // Widened before multiplying, since 65535 by 65535 does not fit an int.
      const qsizetype size = qsizetype(bytesPerRow) * rows;
      if (i + 8 + size > n) {
        out.text += QStringLiteral("[truncated image]");
        break;
      }
      QImage image(bytesPerRow * 8, rows, QImage::Format_Grayscale8);
      image.fill(255);
      // The highest bit is the leftmost dot and a set bit is black: x = 10 tests byte 1 of the row
      // with mask 0x20.
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bytesPerRow * 8; ++x)
          if (at(job, i + 8 + y * bytesPerRow + x / 8) & (0x80 >> (x % 8))) image.setPixel(x, y, qRgb(0, 0, 0));
      out.images.push_back(image);
      mark(PrintedPiece::Kind::image, int(out.images.size()) - 1);
      // The text numbers images from 1, while the piece holds the index from 0.
      out.text += QStringLiteral("[image %1: %2x%3]\n").arg(out.images.size()).arg(image.width()).arg(rows);
      i += 8 + size;
      continue;
    }
    // GS V m (and n for m 65/66): cut.
    if (c == kGs && command == 'V' && i + 2 < n) {
      const int mode = at(job, i + 2);
      ++out.cuts;
      mark(PrintedPiece::Kind::cut);
      out.text += QStringLiteral("[cut]\n");
      // Modes 65 and 66 carry a feed byte, which must be skipped too or it would be read as input.
      i += (mode == 65 || mode == 66) ? 4 : 3;
      continue;
    }
    // GS ( k pL pH ...: a two-dimensional code function with its own length.
    if (c == kGs && command == '(' && i + 4 < n) {
      const int length = at(job, i + 3) | (at(job, i + 4) << 8);
      out.text += QStringLiteral("[2D code function]");
      // The length counts the bytes after pH, so pL = 3 skips 8 in all; a length past the end just
      // ends the loop.
      i += 5 + length;
      continue;
    }
    const Fixed* known = nullptr;
    for (const Fixed& f : kFixed)
      if (f.introducer == c && f.command == command) known = &f;
    if (!known) {
      const char* name = c == kEsc ? "ESC" : c == kGs ? "GS" : "FS";
      const QString what = command >= 0x20 && command < 0x7F ? QString(QChar(command)) : hexTag(at(job, i + 1));
      out.text += QStringLiteral("[%1 %2]").arg(QString::fromLatin1(name), what);
      // The argument count is unknown here, so reading resumes right after the command byte.
      i += 2;
      continue;
    }
    // Checks the index of the last argument: a drawer kick at 10 needs byte 14 to exist.
    if (i + 1 + known->args >= n) {
      out.text += QStringLiteral("[truncated command]");
      break;
    }
    QString tag = QString::fromLatin1(known->tag);
    // The test also keeps commands without arguments, such as "[init]", from reading a byte that
    // may not exist.
    if (tag.contains(QLatin1String("%1"))) tag = tag.arg(argText(c, command, at(job, i + 2)));
    if (c == kEsc && command == 'p') {
      out.drawerKick = true;
      mark(PrintedPiece::Kind::drawerKick);
    }
    const int value = known->args > 0 ? at(job, i + 2) : 0;
    applyStyle(style, c, command, value);
    if (c == kEsc && command == 'd' && value > 0) {
      // Print and feed: the blank lines are on the paper, not in the text.
      PrintedPiece feed = style;
      feed.text = QString(value, QLatin1Char('\n'));
      out.pieces.push_back(std::move(feed));
    }
    out.text += tag;
    i += 2 + known->args;
  }
  // Writes out text that no command follows.
  flush();
  return out;
}

}  // namespace kestrio::demo_printer
