/*
 * Carries values between a SettingsForm and the row widgets built from its table. A user's action
 * goes to the form first, which recomputes the changed flag; the row is then redrawn from the form
 * and edited is emitted. The other way, refreshRow copies form values into the widgets with
 * setters that do not set off the connected signals. Which sections and rows are hidden is decided
 * apart from the values, in applySearch. The form and the table's arrays must outlive the list,
 * which holds a reference and pointers to them.
 */
#include "app/apps/admin/common/settings_row_list.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/widgets/ui_style.h"

namespace kestrio::admin {
namespace {

constexpr int kSettingsRowLabelWidth = 220;

// The hint only advises input methods such as an on-screen keyboard. It rejects nothing, so the
// form still has to cope with whatever text arrives.
Qt::InputMethodHints settingsRowHints(Keyboard keyboard) {
  switch (keyboard) {
    case Keyboard::numeric:
      return Qt::ImhDigitsOnly;
    case Keyboard::decimal:
      return Qt::ImhFormattedNumbersOnly;
    case Keyboard::text:
      break;
  }
  return Qt::ImhNone;
}

}  // namespace

SettingsRowList::SettingsRowList(SettingsForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("settingsRowList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 16);
  column->setSpacing(4);
  rows_.reserve(form_.table().rows.size());
  for (const SettingRow& def : form_.table().rows) {
    // A section opens whenever the name differs from the previous row's, so rows of one section
    // must stand next to each other in the table: s1, s1, s2 gives two sections, while s1, s2, s1
    // gives three.
    if (sections_.empty() || sections_.back().key != QLatin1String(def.section)) {
      Section section;
      section.key = QString::fromLatin1(def.section);
      section.box = new QWidget(this);
      section.box->setObjectName(QStringLiteral("section_%1").arg(section.key));
      auto* sectionColumn = new QVBoxLayout(section.box);
      sectionColumn->setContentsMargins(0, 12, 0, 4);
      sectionColumn->setSpacing(2);
      section.title = _section_header(section.box);
      sectionColumn->addWidget(section.title);
      column->addWidget(section.box);
      sections_.push_back(section);
    }
    Row row;
    row.def = &def;
    row.shell = new QFrame(sections_.back().box);
    row.shell->setObjectName(QStringLiteral("settingRow"));
    row.shell->setProperty("settingKey", QString::fromLatin1(def.key));
    auto* line = new QHBoxLayout(row.shell);
    line->setContentsMargins(8, 2, 4, 2);
    row.label = new QLabel(row.shell);
    row.label->setFixedWidth(kSettingsRowLabelWidth);
    row.label->setWordWrap(true);
    line->addWidget(row.label);
    // The row is stored before its control is made, so the helpers fill the stored copy. The
    // reference taken next is used only until the following push_back.
    rows_.push_back(std::move(row));
    Row& added = rows_.back();
    if (def.control == RowControl::check) {
      _check_row(added);
    } else if (def.control == RowControl::text) {
      _text_row(added);
    } else {
      _choice_row(added);
    }
    added.undo = new QToolButton(added.shell);
    added.undo->setObjectName(QStringLiteral("settingUndo"));
    added.undo->setText(QStringLiteral("\u21BA"));
    added.undo->setToolTip(QStringLiteral("Undo"));
    added.undo->setFixedSize(28, 28);
    added.undo->setStyleSheet(QStringLiteral("QToolButton { border-radius: 14px; padding: 0; }"));
    ui::setRole(added.undo, "icon");
    line->addWidget(added.undo);
    sections_.back().rows.push_back(rows_.size() - 1);
    sections_.back().box->layout()->addWidget(added.shell);
  }
  column->addStretch(1);
  // Rows are kept by index, so the connections are made once the vector is complete.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row* row = &rows_[i];
    connect(row->undo, &QToolButton::clicked, this, [this, row] { undo(*row); });
    if (row->box) {
      // The clicked signal reports the user's action and not setChecked, so refreshRow can tick
      // the box without marking the row or emitting edited. The same holds for textEdited and
      // setText below.
      connect(row->box, &QCheckBox::clicked, this, [this, row](bool on) {
        form_.setBox(row->def->key, on);
        _row_shell(*row);
        emit edited(QString::fromLatin1(row->def->key));
      });
    }
    if (row->field) {
      connect(row->field, &QLineEdit::textEdited, this, [this, row](const QString& text) {
        form_.setText(row->def->key, text);
        _row_shell(*row);
        emit edited(QString::fromLatin1(row->def->key));
      });
    }
    for (const Option& option : row->options) {
      const QString value = QString::fromLatin1(option.choice->value);
      connect(option.button, &QRadioButton::clicked, this, [this, row, value] {
        form_.setText(row->def->key, value);
        refreshRow(*row);
        emit edited(QString::fromLatin1(row->def->key));
      });
    }
  }
  // retranslate fills the labels and, through applySearch, gives every section and shell an
  // explicit visibility. refresh then loads the values and hides the undo buttons of unchanged
  // rows.
  retranslate(l10n::AppLocalizations());
  refresh();
}

QLabel* SettingsRowList::_section_header(QWidget* parent) {
  auto* title = new QLabel(parent);
  title->setObjectName(QStringLiteral("sectionTitle"));
  ui::setRole(title, "heading");
  title->setContentsMargins(8, 4, 8, 4);
  return title;
}

void SettingsRowList::_check_row(Row& row) {
  row.box = new QCheckBox(row.shell);
  row.shell->layout()->addWidget(row.box);
  static_cast<QHBoxLayout*>(row.shell->layout())->addStretch(1);
}

void SettingsRowList::_text_row(Row& row) {
  row.field = new QLineEdit(row.shell);
  row.field->setPlaceholderText(QString::fromUtf8(row.def->hint));
  row.field->setInputMethodHints(settingsRowHints(row.def->keyboard));
  static_cast<QHBoxLayout*>(row.shell->layout())->addWidget(row.field, 1);
}

// The choices of all rows share one table, so the row picks those with its own key, in table
// order. The button group makes them exclusive.
void SettingsRowList::_choice_row(Row& row) {
  auto* group = new QButtonGroup(row.shell);
  for (const SettingChoice& choice : form_.table().choices) {
    if (std::string(choice.key) != row.def->key) continue;
    auto* button = new QRadioButton(row.shell);
    group->addButton(button);
    row.shell->layout()->addWidget(button);
    row.options.push_back(Option{&choice, button});
  }
  static_cast<QHBoxLayout*>(row.shell->layout())->addStretch(1);
}

void SettingsRowList::_row_shell(Row& row) {
  const bool changed = form_.changed(row.def->key);
  row.undo->setVisible(changed);
  const ui::Palette& palette = ui::paletteOf(this);
  const QString background = changed ? ui::css(ui::withAlpha(palette.primary, palette.dark ? 0.22 : 0.12))
                                     : QStringLiteral("transparent");
  // The selector includes the object name because a plain QFrame rule would also reach the label
  // inside the shell, QLabel being a QFrame.
  row.shell->setStyleSheet(
      QStringLiteral("QFrame#settingRow { background: %1; border-radius: 8px; }").arg(background));
  row.shell->setProperty("changed", changed);
}

// The form restores the value and recomputes the flag. A row whose loaded value is a list keeps
// its tint and button even so, since _mark_dirty flags it on every set.
void SettingsRowList::undo(Row& row) {
  if (row.def->control == RowControl::check) {
    form_._revert_bool(row.def->key);
  } else {
    form_._revert_text(row.def->key);
  }
  refreshRow(row);
  emit edited(QString::fromLatin1(row.def->key));
}

void SettingsRowList::refreshRow(Row& row) {
  const std::string key = row.def->key;
  if (row.box) row.box->setChecked(form_.box(key));
  // Equal text is skipped because setText would move the cursor and drop the selection and the
  // field's own undo history.
  if (row.field && row.field->text() != form_.text(key)) row.field->setText(form_.text(key));
  // In an exclusive group setChecked(false) on the ticked button is ignored; the old option goes
  // off when another is set to true. From a to b, the call for a does nothing and the call for b
  // unticks it.
  for (const Option& option : row.options) option.button->setChecked(form_.text(key) == QLatin1String(option.choice->value));
  _row_shell(row);
}

void SettingsRowList::refresh() {
  for (Row& row : rows_) refreshRow(row);
}

// The colours are written into each shell's style sheet as text, so a new palette reaches them
// only when _row_shell runs again. The values are not touched.
void SettingsRowList::restyle() {
  for (Row& row : rows_) _row_shell(row);
}

void SettingsRowList::retranslate(const l10n::AppLocalizations& l10n) {
  for (Section& section : sections_) section.title->setText(l10n.text(section.key));
  for (Row& row : rows_) {
    row.labelText = l10n.text(QString::fromLatin1(row.def->label));
    row.label->setText(row.labelText);
    for (const Option& option : row.options) option.button->setText(l10n.text(QString::fromLatin1(option.choice->label)));
  }
  applySearch();
}

void SettingsRowList::setSearch(const QString& search) {
  search_ = search.trimmed();
  applySearch();
}

// Each section takes two passes, because a row's visibility depends on whether anything in its
// section matched. Section titles do not count as a match. When a search fits just one option's
// text, the section and its choice rows show while its check and text rows are hidden.
void SettingsRowList::applySearch() {
  for (Section& section : sections_) {
    bool any = search_.isEmpty();
    for (std::size_t index : section.rows) {
      const Row& row = rows_[index];
      any = any || _matches(row.labelText, search_);
      for (const Option& option : row.options) any = any || _matches(option.button->text(), search_);
    }
    section.box->setVisible(any);
    for (std::size_t index : section.rows) {
      Row& row = rows_[index];
      // A choice row goes with its section: its options count for the section instead.
      row.shell->setVisible(any && (row.def->control == RowControl::choice || _matches(row.labelText, search_)));
    }
  }
}

const SettingsRowList::Row* SettingsRowList::find(const std::string& key) const {
  for (const Row& row : rows_) {
    if (row.def->key == key) return &row;
  }
  return nullptr;
}

QCheckBox* SettingsRowList::checkBox(const std::string& key) const {
  const Row* row = find(key);
  return row ? row->box : nullptr;
}

QLineEdit* SettingsRowList::field(const std::string& key) const {
  const Row* row = find(key);
  return row ? row->field : nullptr;
}

QRadioButton* SettingsRowList::option(const std::string& key, const std::string& value) const {
  const Row* row = find(key);
  if (!row) return nullptr;
  for (const Option& option : row->options) {
    if (value == option.choice->value) return option.button;
  }
  return nullptr;
}

QToolButton* SettingsRowList::undoButton(const std::string& key) const {
  const Row* row = find(key);
  return row ? row->undo : nullptr;
}

bool SettingsRowList::rowShown(const std::string& key) const {
  const Row* row = find(key);
  // isHidden gives the widget's own state, whereas isVisible would be false for every row until
  // the window is on screen. It does not take in a hidden parent, so the section box is asked as
  // well.
  return row && !row->shell->isHidden() && !row->shell->parentWidget()->isHidden();
}

QStringList SettingsRowList::shownSections() const {
  QStringList out;
  for (const Section& section : sections_) {
    if (!section.box->isHidden()) out << section.key;
  }
  return out;
}

QStringList SettingsRowList::shownRows() const {
  QStringList out;
  for (const Row& row : rows_) {
    if (rowShown(row.def->key)) out << QString::fromLatin1(row.def->key);
  }
  return out;
}

}  // namespace kestrio::admin
