/*
 * Builds the labelled rows of an editor and the card that groups them. FieldRow puts a label and a
 * revert button beside a frame that takes over the control, and setDirty switches their marking
 * together. CheckboxRow adds a check box whose toggles go out through changed, while setValue
 * writes to it without a signal.
 */
#include "app/widgets/inspector/field_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

FieldRow::FieldRow(const QString& label, QWidget* control, bool dirty, int labelWidth, std::function<void()> onRevert,
                   QWidget* parent)
    : QWidget(parent), label_(label), control_(control) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(8);
  auto* labelBox = new QWidget(this);
  labelBox->setFixedWidth(labelWidth);
  auto* lb = new QHBoxLayout(labelBox);
  lb->setContentsMargins(0, 0, 0, 0);
  lb->setSpacing(2);
  labelWidget_ = new QLabel(label, labelBox);
  ui::setRole(labelWidget_, "fieldlabel");
  labelWidget_->setWordWrap(true);
  lb->addWidget(labelWidget_, 1);
  revert_ = new QToolButton(labelBox);
  revert_->setText(QStringLiteral("↺"));
  revert_->setToolTip(QStringLiteral("Revert ") + label);
  ui::setRole(revert_, "icon");
  ui::setState(revert_, "danger", true);
  revert_->setVisible(false);
  // Without a callback the button is disabled, and setDirty reads that as the sign to keep it
  // hidden.
  if (onRevert)
    connect(revert_, &QToolButton::clicked, this, std::move(onRevert));
  else
    revert_->setEnabled(false);
  lb->addWidget(revert_);
  row->addWidget(labelBox);
  frame_ = new QFrame(this);
  ui::setRole(frame_, "fieldframe");
  auto* fb = new QHBoxLayout(frame_);
  fb->setContentsMargins(2, 2, 2, 2);
  // The frame becomes the control's parent, so the control is deleted with the row.
  control->setParent(frame_);
  fb->addWidget(control);
  row->addWidget(frame_, 1);
  // Runs last because it touches the label, the frame and the button, which must exist by then.
  setDirty(dirty);
}

void FieldRow::setDirty(bool dirty) {
  dirty_ = dirty;
  ui::setState(labelWidget_, "dirty", dirty);
  ui::setState(frame_, "dirty", dirty);
  revert_->setVisible(dirty && revert_->isEnabled());
  // A dirty text field drops its underline: the red frame marks it instead.
  if (auto* edit = qobject_cast<QLineEdit*>(control_)) ui::setState(edit, "dirty", dirty);
}

CheckboxRow::CheckboxRow(const QString& label, bool value, bool dirty, std::function<void()> onRevert, QWidget* parent)
    : FieldRow(label, new QCheckBox, dirty, 170, std::move(onRevert), parent) {
  box_ = static_cast<QCheckBox*>(control());
  box_->setChecked(value);
  // Connected after the first setChecked, so building a row with a true value emits nothing.
  connect(box_, &QCheckBox::toggled, this, &CheckboxRow::changed);
}

void CheckboxRow::setValue(bool value) {
  // Holds back toggled, so a value written by the owner does not come back to it as a change.
  const QSignalBlocker block(box_);
  box_->setChecked(value);
}

QFrame* section(const QString& title, const QList<QWidget*>& rows, QWidget* parent) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "section");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(14, 10, 14, 10);
  col->setSpacing(4);
  auto* heading = new QLabel(title, card);
  ui::setRole(heading, "heading");
  col->addWidget(heading);
  auto* divider = new QFrame(card);
  ui::setRole(divider, "divider");
  col->addWidget(divider);
  // Adding a row to the layout also makes the card its parent.
  for (QWidget* r : rows) col->addWidget(r);
  return card;
}

}  // namespace kestrio
