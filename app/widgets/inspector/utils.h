#pragma once
// Helpers every menu inspector shares: writing a field's text without moving its caret,
// the flag row over a draft, and the drop-down entries of the modifier groups.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/widgets/combo_list_rules.h"
#include "kestrio/json.h"

class QLineEdit;

namespace kestrio {

class CheckboxRow;
class MenuSession;

struct ControllerBinder {
  // Nothing happens when the field already holds the text (a selected range stays);
  // otherwise the caret keeps its offset, held to the new length, or goes to the end
  // when the field has no valid selection.
  static void setTextKeepCaret(QLineEdit* field, const QString& text);
  // The caret after a new text: the selection's extent, or the new length when the
  // selection is invalid (a negative end), held between 0 and the new length.
  static int keptCaret(int selectionBase, int selectionExtent, int newLength);
};

// A flag row: ticked when the draft holds true at the key, changed while draft and
// saved value differ (an absent key is nothing, so false differs from it); a tick
// patches {key: flag}, the revert patches {key: saved value}.
CheckboxRow* buildCheckboxRow(const std::function<void(const Json&)>& applyPatch, const Json& current,
                              const std::string& key, const QString& label, const Json& original,
                              std::function<void()> onRevert = {});

// One entry per top-level group of the modifier tree, in menu order, labelled with its
// name in the store's language.
std::vector<combo_list::Entry> buildModifierGroupItems(const MenuSession* session, const std::string& languageCode);

}  // namespace kestrio
