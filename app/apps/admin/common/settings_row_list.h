#pragma once
// The titled sections of an admin settings page, built once from its row table: a
// check box, a text field or radio buttons per row, each in a shell that tints the row
// and offers an undo while the row differs from what the page loaded. The search hides
// what does not match; the values live in the page's SettingsForm.
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "app/apps/admin/common/settings_rows.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

namespace admin {

class SettingsRowList : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsRowList(SettingsForm& form, QWidget* parent = nullptr);

  // Labels, titles and option texts in the catalogue's language; the search then
  // matches that language.
  void retranslate(const l10n::AppLocalizations& l10n);
  // The search text, trimmed.
  void setSearch(const QString& search);
  const QString& search() const { return search_; }
  // Every control and marker again from the form (after a load or an undo).
  void refresh();
  // The changed rows' tint in the current palette.
  void restyle();

  // What the list shows now.
  QCheckBox* checkBox(const std::string& key) const;
  QLineEdit* field(const std::string& key) const;
  QRadioButton* option(const std::string& key, const std::string& value) const;
  QToolButton* undoButton(const std::string& key) const;
  bool rowShown(const std::string& key) const;
  QStringList shownSections() const;  // their catalogue keys
  QStringList shownRows() const;      // their keys, in display order

 signals:
  // The user changed a row or undid it; the form holds the new value and flag.
  void edited(const QString& key);

 private:
  struct Option {
    const SettingChoice* choice;
    QRadioButton* button;
  };
  struct Row {
    const SettingRow* def;
    QFrame* shell = nullptr;
    QLabel* label = nullptr;
    QCheckBox* box = nullptr;
    QLineEdit* field = nullptr;
    std::vector<Option> options;
    QToolButton* undo = nullptr;
    QString labelText;
  };
  struct Section {
    QString key;
    QWidget* box = nullptr;
    QLabel* title = nullptr;
    std::vector<std::size_t> rows;
  };

  QLabel* _section_header(QWidget* parent);
  void _check_row(Row& row);
  void _text_row(Row& row);
  void _choice_row(Row& row);
  // Tint and undo control while the row is changed.
  void _row_shell(Row& row);
  void undo(Row& row);
  void refreshRow(Row& row);
  void applySearch();
  const Row* find(const std::string& key) const;

  SettingsForm& form_;
  std::vector<Row> rows_;
  std::vector<Section> sections_;
  QString search_;
};

}  // namespace admin
}  // namespace kestrio
