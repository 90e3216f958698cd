#pragma once
// The Content-Range header of a table answer: "0-24/3573458", "0-24/*", "*/0".
#include <QByteArray>
#include <optional>

namespace kestrio::supabase {

struct ContentRange {
  std::optional<qint64> first;
  std::optional<qint64> last;
  std::optional<qint64> total;  // only when a count was asked for
};

// None when the text is not a content range.
std::optional<ContentRange> parseContentRange(const QByteArray& header);

}  // namespace kestrio::supabase
