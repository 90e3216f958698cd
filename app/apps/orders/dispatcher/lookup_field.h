#pragma once
// The text field of the order dialogs that look something up: a search button at its
// end, which a small progress indicator replaces while a look-up runs.
#include <QString>

class QBoxLayout;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QWidget;

namespace kestrio {

struct LookupField {
  QLineEdit* edit = nullptr;
  QToolButton* search = nullptr;
  QProgressBar* busy = nullptr;

  // Adds the row to `layout`; `tip` names the search button.
  static LookupField add(QBoxLayout* layout, QWidget* parent, const QString& objectName, const QString& tip);
  void setBusy(bool busy) const;
};

// Pad keys write at the end, wherever the caret was, and keep the focus in the field.
void putFieldText(QLineEdit* field, const QString& text);

}  // namespace kestrio
