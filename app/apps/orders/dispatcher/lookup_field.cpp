/*
 * Builds a lookup row of text field, search button and busy indicator, and writes pad input into
 * such a field. The widgets belong to the given parent; LookupField holds plain pointers, so its
 * copies refer to the same row.
 */
#include "app/apps/orders/dispatcher/lookup_field.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include "app/widgets/ui_style.h"

namespace kestrio {

LookupField LookupField::add(QBoxLayout* layout, QWidget* parent, const QString& objectName, const QString& tip) {
  LookupField f;
  auto* row = new QHBoxLayout;
  f.edit = new QLineEdit(parent);
  f.edit->setObjectName(objectName);
  f.edit->setMinimumHeight(40);
  row->addWidget(f.edit, 1);
  f.search = new QToolButton(parent);
  f.search->setText(QStringLiteral("🔍"));
  f.search->setToolTip(tip);
  f.search->setAccessibleName(tip);
  f.search->setFocusPolicy(Qt::NoFocus);
  ui::setRole(f.search, "icon");
  row->addWidget(f.search);
  f.busy = new QProgressBar(parent);
  // Minimum and maximum of 0 make Qt show a moving bar without a percentage.
  f.busy->setRange(0, 0);
  f.busy->setFixedWidth(32);
  f.busy->setTextVisible(false);
  f.busy->hide();
  row->addWidget(f.busy);
  layout->addLayout(row);
  return f;
}

void LookupField::setBusy(bool on) const {
  // Hiding the button also keeps it from being tapped while busy.
  search->setVisible(!on);
  busy->setVisible(on);
}

void putFieldText(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(static_cast<int>(text.size()));
  if (!field->hasFocus()) field->setFocus();
}

}  // namespace kestrio
