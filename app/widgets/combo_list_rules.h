#pragma once
// Rules of the combo list field: an ordered list of picked values.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestrio::combo_list {

struct Entry {
  QString value;
  QString label;
  bool enabled = true;
};

// The entries a line offers: first of each value, and a disabled "(missing) <value>"
// in front when the line holds a value that is no longer offered.
std::vector<Entry> entriesFor(const std::vector<Entry>& items, const QString& lineValue);
bool headerDirty(bool enabled, std::optional<bool> originalEnabled, const QStringList& values,
                 const QStringList& originalValues);
bool rowDirty(const QStringList& values, const QStringList& originalValues, int i);
// The list after moving i by step (clamped); none when nothing moves.
std::optional<QStringList> moved(const QStringList& values, int i, int step);

}  // namespace kestrio::combo_list
