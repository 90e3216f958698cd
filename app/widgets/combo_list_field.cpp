/*
 * Shows an ordered list of choices, one row for each value, under a header with revert and add
 * buttons and, where the list can be switched off, a tick box. Edits do not touch the stored
 * values: they emit a changed copy, and the rows follow once the owner hands the list back through
 * setValues(). That call replaces both the values and the originals they are compared with, and
 * rebuilds the rows from nothing.
 */
#include "app/widgets/combo_list_field.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

// Picks the text for a closed box of the given width in pixels. When "Kitchen (Kitchen Printer)"
// is too wide, the name "Kitchen" is shown, itself shortened with dots if need be. The " (" after
// the name must match too, so a name that is only the start of a longer word does not replace the
// label.
QString comboListClosedText(const QString& label, const QString& name, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(label) <= width) return label;
  if (!name.isEmpty() && label.startsWith(name + QStringLiteral(" (")))
    return metrics.elidedText(name, Qt::ElideRight, width);
  return label;  // the style cuts it as before
}

namespace {

// A choice whose label is its name with details ("Kitchen (Kitchen Printer @Counter 1)"):
// where the whole label does not fit the closed box, the name shows whole instead of a cut
// label; the open list keeps the whole labels.
class ComboListChoice : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The item's data serves as the name, so the shortening applies only to choices whose value is
    // also the start of their label. Only this paint option changes; the item keeps its whole
    // label.
    option.currentText = comboListClosedText(option.currentText, currentData().toString(), fontMetrics(), field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};
QToolButton* comboListFieldIconButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  ui::setRole(b, "icon");
  return b;
}
}  // namespace

ComboListField::ComboListField(const QString& label, std::vector<combo_list::Entry> items, bool alwaysEnabled,
                               bool offerRevert, QWidget* parent)
    : QWidget(parent), label_(label), items_(std::move(items)), alwaysEnabled_(alwaysEnabled) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 4, 0, 4);
  col->setSpacing(6);
  auto* head = new QHBoxLayout;
  labelWidget_ = new QLabel(label, this);
  ui::setRole(labelWidget_, "fieldlabel");
  head->addWidget(labelWidget_);
  revert_ = comboListFieldIconButton(QStringLiteral("↺"), QStringLiteral("Revert ") + label, this);
  ui::setState(revert_, "danger", true);
  revert_->setVisible(false);
  // The enabled flag also remembers whether reverting is offered: rebuild() shows the button only
  // if it is enabled, so disabling it elsewhere would hide it.
  revert_->setEnabled(offerRevert);
  connect(revert_, &QToolButton::clicked, this, &ComboListField::revertRequested);
  head->addWidget(revert_);
  if (!alwaysEnabled_) {
    box_ = new QCheckBox(this);
    // clicked comes from the user alone, not from setChecked(), so refreshing the box does not
    // report a change.
    connect(box_, &QCheckBox::clicked, this, &ComboListField::enabledChanged);
    head->addWidget(box_);
  }
  head->addStretch();
  add_ = comboListFieldIconButton(QStringLiteral("+"), QStringLiteral("Add"), this);
  connect(add_, &QToolButton::clicked, this, &ComboListField::addRow);
  head->addWidget(add_);
  col->addLayout(head);
  lines_ = new QVBoxLayout;
  lines_->setSpacing(4);
  col->addLayout(lines_);
  rebuild();
}

void ComboListField::setValues(bool enabled, const QStringList& values, std::optional<bool> originalEnabled,
                               const QStringList& originalValues) {
  enabled_ = enabled;
  values_ = values;
  originalEnabled_ = originalEnabled;
  originalValues_ = originalValues;
  rebuild();
}

bool ComboListField::headerDirty() const {
  return combo_list::headerDirty(enabled_, originalEnabled_, values_, originalValues_);
}

// An empty value is refused, so picking cannot turn a row back into an unset one.
void ComboListField::setValue(int i, const QString& value) {
  if (!editable() || value.isEmpty() || i < 0 || i >= values_.size()) return;
  QStringList out = values_;
  out[i] = value;
  emit changed(out);
}

void ComboListField::move(int i, int step) {
  if (!editable()) return;
  // No result means there is nothing to move, and no change is reported.
  if (auto out = combo_list::moved(values_, i, step)) emit changed(*out);
}

void ComboListField::removeAt(int i) {
  if (!editable() || i < 0 || i >= values_.size()) return;
  QStringList out = values_;
  out.removeAt(i);
  emit changed(out);
}

void ComboListField::addRow() {
  // Taken before any signal, because the owner may answer enabledChanged with setValues() and
  // replace the values. The empty text stands for a row in which nothing is chosen yet.
  const QStringList next = values_ + QStringList{QString()};
  if (!editable()) {
    // "+" on an unticked list ticks it: a new row is what the tap asks for.
    if (!box_) return;
    // A handler of enabledChanged may delete this field, and the pointer then turns null.
    QPointer<ComboListField> self(this);
    enabled_ = true;
    emit enabledChanged(true);
    if (!self) return;
  }
  emit changed(next);
}

void ComboListField::rebuild() {
  const bool dirty = headerDirty();
  ui::setState(labelWidget_, "dirty", dirty);
  revert_->setVisible(dirty && revert_->isEnabled());
  if (box_) {
    const QSignalBlocker block(box_);
    box_->setChecked(enabled_);
  }
  // With a tick box the button works even on an unticked list, since addRow() ticks it.
  add_->setEnabled(editable() || box_ != nullptr);
  // takeAt() hands over the layout item, which is deleted here. The widgets wait for the event
  // loop, because a rebuild can run inside a signal from one of these very rows: a pick emits
  // changed, and the owner answers with setValues().
  while (QLayoutItem* it = lines_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // The handlers below keep the row's index, which stays right because setValues() replaces the
  // rows together with the values.
  for (int i = 0; i < values_.size(); ++i) {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(line);
    ui::setRole(frame, "fieldframe");
    ui::setState(frame, "dirty", combo_list::rowDirty(values_, originalValues_, i));
    auto* fb = new QHBoxLayout(frame);
    fb->setContentsMargins(2, 2, 2, 2);
    auto* combo = new ComboListChoice(frame);
    combo->setPlaceholderText(QStringLiteral("Select…"));
    const auto entries = combo_list::entriesFor(items_, values_[i]);
    // If no entry matches the value, the index stays -1 and the box shows its placeholder.
    int current = -1;
    for (const auto& e : entries) {
      combo->addItem(e.label, e.value);
      // A QComboBox has a QStandardItemModel by default, which can disable single items: the entry
      // stays visible but cannot be picked.
      if (!e.enabled)
        if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
          model->item(combo->count() - 1)->setEnabled(false);
      if (e.value == values_[i]) current = combo->count() - 1;
    }
    combo->setCurrentIndex(current);
    combo->setEnabled(editable());
    // The choice takes the row's room, so "Kitchen (Kitchen Printer)" is not cut while the
    // row has space; its whole text is also the tip.
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    combo->setToolTip(combo->currentText());
    // activated reports only a choice by the user, so filling the box and setting its index above
    // emit nothing.
    connect(combo, &QComboBox::activated, this,
            [this, combo, i](int index) { setValue(i, combo->itemData(index).toString()); });
    fb->addWidget(combo);
    row->addWidget(frame, 1);
    auto* up = comboListFieldIconButton(QStringLiteral("↑"), QStringLiteral("Up"), line);
    // The first row cannot go up and the last cannot go down; a single row can do neither.
    up->setEnabled(editable() && i > 0);
    connect(up, &QToolButton::clicked, this, [this, i] { move(i, -1); });
    auto* down = comboListFieldIconButton(QStringLiteral("↓"), QStringLiteral("Down"), line);
    down->setEnabled(editable() && i < values_.size() - 1);
    connect(down, &QToolButton::clicked, this, [this, i] { move(i, +1); });
    auto* remove = comboListFieldIconButton(QStringLiteral("⊖"), QStringLiteral("Remove"), line);
    remove->setEnabled(editable());
    connect(remove, &QToolButton::clicked, this, [this, i] { removeAt(i); });
    // The row's buttons stay compact: the room is the choice's.
    row->setSpacing(2);
    for (QToolButton* b : {up, down, remove}) {
      b->setFixedWidth(30);
      row->addWidget(b);
    }
    // The open list shows every choice whole, however narrow the closed box is.
    int widest = 0;
    for (int k = 0; k < combo->count(); ++k) widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(k)));
    combo->view()->setMinimumWidth(widest + 32);
    lines_->addWidget(line);
  }
}

}  // namespace kestrio
