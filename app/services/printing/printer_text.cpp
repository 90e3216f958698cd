// Measuring layout text in printer columns and turning it into printer bytes.
#include <algorithm>
#include <QStringEncoder>

#include "app/services/printing/printer_base.h"

namespace kestrio {
namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kFs = 0x1C;
constexpr char16_t kGs = 0x1D;

// The code point at i and its length in code units; a lone surrogate is a code point of
// its own.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype i) {
  const QChar c = text.at(i);
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
  return {c.unicode(), 1};
}

int columnsOf(char32_t cp) {
  const bool wide = (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
                    (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x3000 && cp <= 0x303F) ||
                    (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
                    (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
  return wide ? 2 : 1;
}

bool isIntroducer(char32_t cp) { return cp == kEsc || cp == kGs || cp == kFs; }

}  // namespace

int PrinterBase::printWidth(const QString& text) {
  int width = 0;
  for (qsizetype i = 0; i < text.size();) {
    const auto [cp, len] = codePointAt(text, i);
    width += columnsOf(cp);
    i += len;
  }
  return width;
}

QString PrinterBase::substringByWidth(const QString& text, int maxColumns) {
  if (maxColumns <= 0) return {};
  int width = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const auto [cp, len] = codePointAt(text, i);
    if (width + columnsOf(cp) > maxColumns) break;
    width += columnsOf(cp);
    i += len;
  }
  return text.left(i);
}

QString PrinterBase::stripEsc(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const auto [cp, len] = codePointAt(text, i);
    if (isIntroducer(cp)) {
      i += len;
      for (int skip = 0; skip < 2 && i < text.size(); ++skip) i += codePointAt(text, i).second;
      continue;
    }
    if (cp >= 0x20 || cp == '\n') out += text.mid(i, len);
    i += len;
  }
  return out;
}

bool PrinterBase::_isAscii(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 127; });
}

ConvertedText platformGb18030(const QString& text) {
  // Stateless: a lone surrogate at the end is an error too, not input held for later.
  QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) return {ConvertedText::Status::otherError, {}};
  QByteArray bytes = encoder.encode(text);
  // The converter substitutes what it cannot encode (a lone surrogate) and flags it.
  if (encoder.hasError()) return {ConvertedText::Status::formatError, {}};
  if (bytes.isEmpty()) return {ConvertedText::Status::otherError, {}};
  return {ConvertedText::Status::ok, std::move(bytes)};
}

std::optional<QByteArray> PrinterBase::_encodeGb18030Safe(const QString& text, const TextConverter& convert) {
  if (text.isEmpty()) return QByteArray();
  if (_isAscii(text)) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text.at(i).unicode());
    return bytes;
  }
  ConvertedText first = convert(text);
  if (first.status == ConvertedText::Status::ok) return std::move(first.bytes);
  if (first.status != ConvertedText::Status::formatError) return std::nullopt;
  QString cleaned = text;
  cleaned.removeIf([](QChar c) { return c.unicode() <= 0x1F || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
  ConvertedText second = convert(cleaned);
  if (second.status == ConvertedText::Status::ok) return std::move(second.bytes);
  QByteArray bytes;
  bytes.reserve(cleaned.size());
  for (qsizetype i = 0; i < cleaned.size();) {
    const auto [cp, len] = codePointAt(cleaned, i);
    bytes.append(cp <= 0xFF ? static_cast<char>(cp) : '?');
    i += len;
  }
  return bytes;
}

std::pair<QString, QString> PrinterBase::_splitEscAndPrintable(const QString& line) {
  QString control;
  QString printable;
  for (qsizetype i = 0; i < line.size();) {
    const auto [cp, len] = codePointAt(line, i);
    if (isIntroducer(cp)) {
      const qsizetype start = i;
      i += len;
      int length = 3;
      if (i < line.size()) {
        const char32_t next = codePointAt(line, i).first;
        if (cp == kEsc && next == 0x40) length = 2;
        if (cp == kGs && next == 0x56) length = 4;
      }
      for (int taken = 1; taken < length && i < line.size(); ++taken) i += codePointAt(line, i).second;
      control += line.mid(start, i - start);
      continue;
    }
    (cp < 0x20 ? control : printable) += line.mid(i, len);
    i += len;
  }
  return {control, printable};
}

QByteArray PrinterBase::_rawBytes(const QString& control) {
  QByteArray bytes;
  bytes.reserve(control.size());
  for (qsizetype i = 0; i < control.size();) {
    const auto [cp, len] = codePointAt(control, i);
    bytes.append(static_cast<char>(cp & 0xFF));
    i += len;
  }
  return bytes;
}

}  // namespace kestrio
