/*
 * Works out, from plain lists and without keeping state, what a line may offer, what differs from
 * the original and how a list looks after a move.
 */
#include "app/widgets/combo_list_rules.h"

#include <QSet>
#include <algorithm>

namespace kestrio::combo_list {

std::vector<Entry> entriesFor(const std::vector<Entry>& items, const QString& lineValue) {
  std::vector<Entry> unique;
  QSet<QString> seen;
  for (const Entry& e : items)
    if (!seen.contains(e.value)) {
      seen.insert(e.value);
      unique.push_back(e);
    }
  if (!lineValue.isEmpty() && !seen.contains(lineValue))
    unique.insert(unique.begin(), Entry{lineValue, QStringLiteral("(missing) ") + lineValue, false});
  return unique;
}

bool headerDirty(bool enabled, std::optional<bool> originalEnabled, const QStringList& values,
                 const QStringList& originalValues) {
  // Without an original tick only the lists are compared. Order counts, so two swapped values make
  // the header dirty.
  if (originalEnabled && *originalEnabled != enabled) return true;
  return values != originalValues;
}

bool rowDirty(const QStringList& values, const QStringList& originalValues, int i) {
  // A row past the end of the original list is dirty even when its value is empty.
  return i >= originalValues.size() || values.value(i) != originalValues.value(i);
}

std::optional<QStringList> moved(const QStringList& values, int i, int step) {
  if (values.isEmpty() || i < 0 || i >= values.size()) return std::nullopt;
  // With three values, moving index 2 by +1 clamps back to 2, so the result is none.
  const int target = std::clamp(i + step, 0, static_cast<int>(values.size()) - 1);
  if (target == i) return std::nullopt;
  QStringList out = values;
  out.move(i, target);
  return out;
}

}  // namespace kestrio::combo_list
