/*
 * Splits a Content-Range value at the slash into a row range and a total. Either side may be "*",
 * which leaves its fields empty; any other unreadable part makes the whole result none.
 */
#include "app/platform/supabase/content_range.h"

namespace kestrio::supabase {
namespace {

// The sign check matters for text such as "0--5/9", whose last part reads as -5.
std::optional<qint64> number(const QByteArray& text) {
  bool ok = false;
  qint64 value = text.toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ContentRange> parseContentRange(const QByteArray& header) {
  QByteArray text = header.trimmed();
  // Some servers prefix the unit ("items 0-24/100").
  if (text.startsWith("items ")) text = text.mid(6).trimmed();
  int slash = text.indexOf('/');
  if (slash < 0) return std::nullopt;
  QByteArray range = text.left(slash);
  QByteArray total = text.mid(slash + 1);
  ContentRange result;
  if (range != "*") {
    int dash = range.indexOf('-');
    // A dash in front, as in "-5/10", means the first row is missing.
    if (dash <= 0) return std::nullopt;
    result.first = number(range.left(dash));
    result.last = number(range.mid(dash + 1));
    if (!result.first || !result.last) return std::nullopt;
  }
  if (total != "*") {
    result.total = number(total);
    if (!result.total) return std::nullopt;
  }
  return result;
}

}  // namespace kestrio::supabase
