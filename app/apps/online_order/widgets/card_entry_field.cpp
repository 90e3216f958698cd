#include "app/apps/online_order/widgets/card_entry_field.h"

#include <QLineEdit>
#include <algorithm>

namespace kestrio {

EditValue applyCardFieldChain(const CardFieldChain& chain, const EditValue& oldValue, const EditValue& newValue) {
  // Digits only: a caret after a removed character moves back with it.
  EditValue v;
  for (qsizetype i = 0; i < newValue.text.size(); ++i) {
    if (newValue.text[i].isDigit()) {
      v.text += newValue.text[i];
      if (i < newValue.caret) ++v.caret;
    }
  }
  if (chain.formatter) v = chain.formatter->formatEditUpdate(oldValue, v);
  if (chain.maxLength > 0 && v.text.size() > chain.maxLength) {
    // A full field refuses the edit; a longer paste is cut.
    if (oldValue.text.size() == chain.maxLength) return oldValue;
    v.text.truncate(chain.maxLength);
    v.caret = std::min<int>(v.caret, chain.maxLength);
  }
  return v;
}

void installCardFieldChain(QLineEdit* edit, CardFieldChain chain) {
  auto last = std::make_shared<EditValue>(EditValue{edit->text(), static_cast<int>(edit->text().size())});
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, chain = std::move(chain), last](const QString& text) {
    const EditValue out = applyCardFieldChain(chain, *last, EditValue{text, edit->cursorPosition()});
    if (out.text != text) edit->setText(out.text);
    edit->setCursorPosition(out.caret);
    *last = out;
  });
  // Text set by code (setText clears the modified flag) becomes the base of the next
  // edit; a guest's own edit is handled above.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, last](const QString& text) {
    if (!edit->isModified()) *last = EditValue{text, static_cast<int>(text.size())};
  });
}

}  // namespace kestrio
