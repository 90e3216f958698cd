#pragma once
// The record pages of the "User" page: a sortable table of one kind of record of the
// users document beside the selected record's inspector. Each kind gives its columns,
// defaults and texts as data; adding, patching, saving and deleting are written here.
#include <QAbstractTableModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QHBoxLayout;

namespace kestrio {

class UsersSettingsSession;

namespace user_edit {

// What every page of the "User" page needs of the open store.
struct UserEditEnv {
  UsersSettingsSession* users = nullptr;
  l10n::AppLocalizations texts;               // the store's language
  std::function<void(const QString&)> snack;  // a 4 s message at the bottom of the page
  QColor primary = QColor(0x3b, 0x5b, 0xdb);
  QColor muted = QColor(0x70, 0x70, 0x70);
  QColor surface = QColor(Qt::white);  // table background
  QColor onSurface = QColor(Qt::black);
};

// The texts of one kind of record.
struct RecordKindTexts {
  QString kind;         // "<kind> saved", "Delete <kind>", "<kind> '<id>' deleted"
  QString tableTitle;   // "<title> (<rows>)"
  QString dialogTitle;  // "New <kind> ID"
  QString hint;         // the example id
  QString exists;       // the id is already a key of data
  QString placeholder;  // nothing selected
};

struct RecordRow {
  QString id;
  Json record;  // the stored record
};

struct RecordColumn {
  QString label;
  int width = 0;  // 0: shares what the table has left
  bool sortable = true;
  std::function<Json(const RecordRow&)> value;    // what the cell shows and sorts by
  std::function<QString(const Json&)> text = {};  // the cell's text; none: the value's text
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

struct RecordKindTable {
  RecordKindTexts texts;
  std::vector<RecordColumn> columns;
  // The kind's rows in their order before any column is chosen.
  std::function<std::vector<RecordRow>(const UsersSettingsSession&)> rows;
  // Below zero, zero or above: how two values of a column compare ascending.
  std::function<int(const Json&, const Json&)> compare;
  std::function<Json()> defaults;
  // Puts the new record under data.<id> in memory.
  std::function<void(UsersSettingsSession&, const std::string&, Json)> create;
  int minTableWidth = 800;
  bool tintSelected = false;  // the selected row also carries the primary colour
};

// How the pages compare and print values.
int compareTexts(const Json& a, const Json& b);           // code unit by code unit
int compareNumbersOrTexts(const Json& a, const Json& b);  // numbers when both are
// Decimals in their shortest form keeping ".0" (0.0, 12.5), integers bare (12), text as is.
QString printNumber(const Json& value);
// A trimmed decimal with optional sign, fraction and exponent; none when it is not one
// or is not finite.
std::optional<double> parseDecimal(const QString& text);
// The text form of a value ("" for none): texts, numbers and booleans.
QString valueText(const Json& value);
// Whether a stored secret (a passcode or card, clear or hashed) is set.
bool secretSet(const Json& value);
// "••••" for a set secret, "" for none.
QString secretCell(const Json& isSet);
// "☑" / "☐".
QString checkCell(const Json& flag);
// Every map under data whose kind is the given one, by id code unit by code unit.
std::vector<RecordRow> rowsOfKind(const UsersSettingsSession& users, const char* kind);

// The dialog of a new record's id: Enter does nothing, the candidate is trimmed.
class NewRecordIdDialog : public QDialog {
  Q_OBJECT
 public:
  NewRecordIdDialog(const QString& title, const QString& hint, QWidget* parent = nullptr,
                    const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  QString candidate() const { return candidate_; }
  QLineEdit* field() const { return field_; }
  // The candidate after "OK"; none after "Cancel" or dismissing.
  static std::optional<QString> ask(QWidget* parent, const QString& title, const QString& hint,
                                    const l10n::AppLocalizations& texts = l10n::AppLocalizations());

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* field_;
  QString candidate_;
};

class RecordTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RecordTableModel(const RecordKindTable& kindTable, QObject* parent = nullptr);
  void setRows(std::vector<RecordRow> rows, const QString& selectedId, QColor tint);
  const std::vector<RecordRow>& rows() const { return rows_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const RecordKindTable& kindTable_;
  std::vector<RecordRow> rows_;
  QString selectedId_;
  QColor tint_;
};

// The table pane: "<title> (<rows>)" with the add button over the table.
class RecordTablePane : public QWidget {
  Q_OBJECT
 public:
  RecordTablePane(UserEditEnv env, const RecordKindTable& kindTable, std::function<void(const QString&)> onSelect,
                  std::function<void(const QString&)> onAdded, QWidget* parent = nullptr);
  void setSelectedId(const std::optional<QString>& id);
  // The ids in display order.
  QStringList ids() const;
  QString title() const;
  // A tap on a column's header.
  void _sortable(int column);
  int sortColumn() const { return sortColumn_; }
  bool ascending() const { return ascending_; }
  // The add button: asks for the id, then adds.
  void _addRecord();
  // What follows the dialog: nothing, the kind's message, or the new record selected.
  void addCandidate(const std::optional<QString>& candidate);
  QTableView* table() const { return table_; }
  RecordTableModel* model() const { return model_; }
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each column as wide as its texts need in the table's font, within its bounds.
  void fitColumns();

  UserEditEnv env_;
  const RecordKindTable& kindTable_;
  std::function<void(const QString&)> onSelect_;
  std::function<void(const QString&)> onAdded_;
  std::optional<QString> selectedId_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  int freeShare_ = 0;  // the least width of a column without a fixed one
  QLabel* title_;
  QTableView* table_;
  RecordTableModel* model_;
};

// An inspector of one record: patching sets the changed flag, Save writes the whole
// document, Delete nulls the record and starts the write.
class RecordInspector : public QWidget {
  Q_OBJECT
 public:
  RecordInspector(UserEditEnv env, RecordKindTexts texts, QString id, QWidget* parent = nullptr);
  const QString& recordId() const { return id_; }
  bool changed() const { return changed_; }
  // Writes data.<id>.<key> in memory and sets the changed flag.
  void _patch(const std::string& key, Json value);
  // The Save control: awaits the write, then clears the flag and says so.
  QCoro::Task<> save();
  // Asks, then deletes.
  void _confirmDelete();
  // The question of a delete; the default asks in a dialog. Tests answer it.
  using Confirm = std::function<bool(QWidget* over, const QString& title, const QString& text)>;
  void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  QToolButton* saveButton() const { return saveButton_; }
  QToolButton* deleteButton() const { return deleteButton_; }

 protected:
  // Runs right before the record is nulled.
  virtual void cleanUpBeforeDelete() {}
  // Whether Save may be pressed besides the changed flag (no field error).
  virtual bool fieldsValid() const { return true; }
  void setChanged(bool changed);
  void updateSave();
  // "Cancel" and a red "Delete"; `filledDelete` fills the red button instead of its text.
  bool ask(const QString& title, const QString& text, bool filledDelete = false);
  // The bottom row: a red delete icon on the left and a save icon on the right.
  QWidget* buildBottomRow();
  // A bold header line cut with an ellipsis.
  QLabel* buildHeader(const QString& text);
  UsersSettingsSession& users() const;
  void snack(const QString& message) const;

  UserEditEnv env_;
  RecordKindTexts texts_;
  QString id_;
  QToolButton* saveButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;

 private:
  bool changed_ = false;
  Confirm confirm_;
};

// The delete confirmation's red "Delete": red text, or red and filled.
QString recordDeleteButtonStyle(bool filled);

// The page: the table pane, a 1 px divider and the inspector or the placeholder.
class RecordPage : public QWidget {
  Q_OBJECT
 public:
  using InspectorFactory = std::function<QWidget*(RecordPage& page, const QString& id)>;
  RecordPage(UserEditEnv env, RecordKindTable kindTable, InspectorFactory inspector, int minPaneWidth, int maxPaneWidth,
             QWidget* parent = nullptr);
  const std::optional<QString>& selectedId() const { return selectedId_; }
  void select(const std::optional<QString>& id);
  RecordTablePane* tablePane() const { return pane_; }
  // The inspector, or null while the placeholder shows.
  QWidget* inspector() const { return inspector_; }
  QLabel* placeholder() const { return placeholder_; }
  const UserEditEnv& env() const { return env_; }
  // The table pane at least this share of the window's width (0: its fixed widths only).
  void setMinPaneShare(double share);
  static constexpr int kInspectorLeastWidth = 320;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePane();

  UserEditEnv env_;
  RecordKindTable kindTable_;
  InspectorFactory factory_;
  std::optional<QString> selectedId_;
  RecordTablePane* pane_;
  QHBoxLayout* row_;
  QLabel* placeholder_;
  QPointer<QWidget> inspector_;
  int minPaneWidth_ = 0;
  int maxPaneWidth_ = 0;
  double minPaneShare_ = 0;
};

}  // namespace user_edit
}  // namespace kestrio
