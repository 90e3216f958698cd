/*
 * Helpers for editor forms: replacing a field's text while keeping the caret, building a checkbox
 * row bound to one top-level key, and listing modifier groups for a combo list. A toggled row
 * sends its key and new value through applyPatch, and the default revert sends the saved value the
 * same way.
 */
#include "app/widgets/inspector/utils.h"

#include <QCheckBox>
#include <algorithm>
#include <QLineEdit>

#include "app/state/menu_session.h"
#include "app/widgets/inspector/field_row.h"

namespace kestrio {
namespace {

Json inspectorUtilsValueAt(const Json& map, const std::string& key) {
  if (map.is_object()) {
    auto it = map.find(key);
    if (it != map.end()) return *it;
  }
  return Json();
}

}  // namespace

void ControllerBinder::setTextKeepCaret(QLineEdit* field, const QString& text) {
  if (!field || field->text() == text) return;
  // A line edit's caret is the extent of its selection.
  const int extent = field->cursorPosition();
  const int base = field->hasSelectedText() ? field->selectionStart() : extent;
  // Worked out before setText, which moves the cursor to the end. A caret at 5 stays at 5 in a
  // text of 8 characters, but becomes 3 in a text of 3.
  const int caret = keptCaret(base, extent, static_cast<int>(text.size()));
  field->setText(text);
  field->setCursorPosition(caret);
}

int ControllerBinder::keptCaret(int selectionBase, int selectionExtent, int newLength) {
  if (selectionBase < 0 || selectionExtent < 0) return newLength;
  return std::clamp(selectionExtent, 0, newLength);
}

CheckboxRow* buildCheckboxRow(const std::function<void(const Json&)>& applyPatch, const Json& current,
                              const std::string& key, const QString& label, const Json& original,
                              std::function<void()> onRevert) {
  const Json now = inspectorUtilsValueAt(current, key);
  const Json saved = inspectorUtilsValueAt(original, key);
  if (!onRevert) {
    onRevert = [applyPatch, key, saved] { applyPatch(Json{{key, saved}}); };
  }
  // A missing or non-boolean value shows as unticked.
  auto* row = new CheckboxRow(label, now.is_boolean() && now.get<bool>(), now != saved, std::move(onRevert));
  // The lambda keeps its own copies of the callback and key, and the connection ends with the row.
  QObject::connect(row, &CheckboxRow::changed, row, [applyPatch, key](bool value) { applyPatch(Json{{key, value}}); });
  return row;
}

std::vector<combo_list::Entry> buildModifierGroupItems(const MenuSession* session, const std::string& languageCode) {
  std::vector<combo_list::Entry> out;
  if (!session) return out;
  for (const std::string& id : session->groupIds("modifier")) {
    const QString value = QString::fromStdString(id);
    // Keeps the first of repeated ids and the session's order: a, b, a gives a, b.
    bool seen = false;
    for (const auto& e : out) seen = seen || e.value == value;
    if (seen) continue;
    out.push_back({value, QString::fromStdString(session->localizedName("modifier", id, languageCode)), true});
  }
  return out;
}

}  // namespace kestrio
