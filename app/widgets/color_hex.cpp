/*
 * Converts between 32-bit colours and their hexadecimal texts, and keeps the list of recent picks.
 * That list is stored as texts: hex() gives the one form used to spot duplicates, and reading it
 * back skips what does not parse.
 */
#include "app/widgets/color_hex.h"

namespace kestrio::color_hex {

std::optional<Argb> tryParseHex(const QString& text) {
  QString s = text.trimmed();
  if (!s.startsWith(QLatin1Char('#'))) s.prepend(QLatin1Char('#'));
  // "#1a2b3c" becomes "#ff1a2b3c". Other lengths are read as they are, so "fff" gives 0x00000fff,
  // with alpha 0.
  if (s.size() == 7) s = QStringLiteral("#ff") + s.mid(1);
  const QString digits = s.mid(1);
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, 16);
  if (!ok) return std::nullopt;
  // Only the low 32 bits are kept: "123456789" gives 0x23456789.
  return static_cast<Argb>(value & 0xFFFFFFFFull);
}

QString hex(Argb argb) { return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toLower(); }

QStringList pushRecent(const QStringList& stored, Argb picked) {
  const QString h = hex(picked);
  QStringList out;
  out << h;
  for (const QString& s : stored)
    if (s.toLower() != h) out << s;
  while (out.size() > kRecentLimit) out.removeLast();
  return out;
}

std::vector<Argb> readRecent(const QStringList& stored) {
  std::vector<Argb> out;
  for (const QString& s : stored)
    if (auto c = tryParseHex(s)) out.push_back(*c);
  return out;
}

const std::array<Argb, 21>& fixedPalette() {
  static constexpr std::array<Argb, 21> palette = {
      0xff000000, 0xffffffff, 0xfff44336, 0xffe91e63, 0xff9c27b0, 0xff673ab7, 0xff3f51b5,
      0xff2196f3, 0xff03a9f4, 0xff00bcd4, 0xff009688, 0xff4caf50, 0xff8bc34a, 0xffcddc39,
      0xffffeb3b, 0xffffc107, 0xffff9800, 0xffff5722, 0xff795548, 0xff9e9e9e, 0xff607d8b,
  };
  return palette;
}

}  // namespace kestrio::color_hex
