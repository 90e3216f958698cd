/*
 * Converts texts between UTF-8 and the library's UTF-16, cutting both at the first zero.
 */
#include "host/terminal_bridge/core/com_text.h"

#include <QString>
#include <cstring>

namespace kestrio::host {

terminal::ComText utf8ToBstr(const std::string& utf8) {
  // strlen stops at an embedded zero that the string's own size would include: "ab\0cd" of size 5
  // gives "ab".
  const QString text = QString::fromUtf8(utf8.c_str(), static_cast<qsizetype>(std::strlen(utf8.c_str())));
  return text.toStdU16String();
}

std::string bstrToUtf8(const std::optional<terminal::ComText>& text) {
  if (!text) return {};
  const std::size_t end = text->find(u'\0');
  const std::u16string_view chars(text->data(), end == std::u16string::npos ? text->size() : end);
  return QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size())).toStdString();
}

}  // namespace kestrio::host
