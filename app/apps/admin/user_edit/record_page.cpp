/*
 * Provides the table, the id dialog and the inspector base that the kinds of user records share,
 * with helpers to print, parse and compare their values. A RecordKindTable tells the pane what to
 * show, and the pane rebuilds its rows from the session on each changed signal instead of editing
 * them in place. Picking or adding a row leads to RecordPage::select, which updates the pane and
 * has the factory build a new inspector. Inspectors patch the session in memory at once; a
 * separate awaited save writes it.
 */
#include "app/apps/admin/user_edit/record_page.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/router/detached_task.h"
#include "app/state/code_hash.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/ui_style.h"

namespace kestrio::user_edit {

// The default text of a cell and the basis of compareTexts. Floating-point values take the
// printNumber form, so 10.0 reads "10.0" here as well.
QString valueText(const Json& value) {
  if (value.is_number_float()) return printNumber(value);
  return QString::fromStdString(settings::textOr(value));
}

// Compares case-sensitively by character code, so "B" comes before "a" and "10" before "9".
int compareTexts(const Json& a, const Json& b) { return valueText(a).compare(valueText(b)); }

// Integers and floating-point values compare together, so 9 comes before 10.0. If either side is
// not a number, both are compared by their printed text.
int compareNumbersOrTexts(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  return compareTexts(a, b);
}

QString printNumber(const Json& value) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 12.5 gives "12.5" and 10.0 gives "10". It writes no terminating zero, so the length has to
    // come from the returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    QString text = QString::fromLatin1(buffer, static_cast<int>(end - buffer));
    // Marks a whole floating-point number as such: "10" becomes "10.0". A text with an exponent,
    // such as "1e+22", is left alone, and the isfinite test keeps ".0" off "inf" and "nan".
    if (std::isfinite(number) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
      text += QStringLiteral(".0");
    }
    return text;
  }
  // Integers are printed without a decimal part, so a stored 10 reads "10" while a stored 10.0
  // reads "10.0".
  if (value.is_number()) return QString::fromStdString(value.dump());
  return QString::fromStdString(settings::textOr(value));
}

std::optional<double> parseDecimal(const QString& text) {
  static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  const QString trimmedText = text.trimmed();
  if (!decimal.match(trimmedText).hasMatch()) return std::nullopt;
  bool ok = false;
  const double number = trimmedText.toDouble(&ok);
  // The pattern does not limit the size: "1e999" matches but has no finite double, so it is turned
  // away here.
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

// A value without text, or with nothing but blanks, counts as not set.
bool secretSet(const Json& value) {
  const auto text = settings::textOf(value);
  return text && !settings::trimmed(*text).empty();
}

// Takes the flag and not the secret. The number of dots is fixed, so the cell shows neither the
// text nor its length.
QString secretCell(const Json& isSet) {
  return settings::isTrue(isSet) ? QStringLiteral("\u2022\u2022\u2022\u2022") : QString();
}

QString checkCell(const Json& flag) {
  return settings::isTrue(flag) ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
}

// Copies the matching records, so the rows stay valid when the session changes later. Entries that
// are not objects are skipped, among them a record that was set to null by a deletion. The ids
// sort as text, which puts "u10" before "u2".
std::vector<RecordRow> rowsOfKind(const UsersSettingsSession& users, const char* kind) {
  std::vector<RecordRow> rows;
  const Json& data = users.curr({"data"});
  if (!data.is_object()) return rows;
  for (const auto& [id, entry] : data.items()) {
    if (entry.is_object() && settings::member(entry, "kind") == kind) {
      rows.push_back({QString::fromStdString(id), entry});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const RecordRow& a, const RecordRow& b) { return a.id < b.id; });
  return rows;
}

// The dialog.

NewRecordIdDialog::NewRecordIdDialog(const QString& title, const QString& hint, QWidget* parent,
                                     const l10n::AppLocalizations& texts)
    : QDialog(parent) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("newRecordIdDialog"));
  setMinimumWidth(360);
  // Outlined: the register draws no window frame around a dialog.
  setStyleSheet(QStringLiteral("QDialog#newRecordIdDialog { border: 1px solid %1; }")
                    .arg(ui::css(ui::paletteOf(parent ? parent : this).outlineVariant)));
  auto* column = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  heading->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
  column->addWidget(heading);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("newRecordId"));
  field_->setPlaceholderText(hint);
  column->addWidget(field_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), this);
  auto* ok = new QPushButton(texts.text(QStringLiteral("dialog_ok")), this);
  ok->setObjectName(QStringLiteral("newRecordOk"));
  // A QDialog makes its push buttons auto-default, so Enter could press one of them. Turning this
  // off goes together with keyPressEvent, which swallows the key.
  for (QPushButton* button : {cancel, ok}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  // The trimmed text is kept up to date while typing, so candidate() needs no further cleaning. It
  // may be empty, which addCandidate ignores.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { candidate_ = text.trimmed(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  field_->setFocus();
}

void NewRecordIdDialog::keyPressEvent(QKeyEvent* event) {
  // Only "OK" gives the id.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Other keys keep their usual effect; Escape, for one, still rejects the dialog.
  QDialog::keyPressEvent(event);
}

// Runs the dialog modally and returns only when it is closed. No value means it was cancelled,
// which differs from an accepted but empty id.
std::optional<QString> NewRecordIdDialog::ask(QWidget* parent, const QString& title, const QString& hint,
                                              const l10n::AppLocalizations& texts) {
  NewRecordIdDialog dialog(title, hint, parent, texts);
  ui::dimBehind(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.candidate();
}

// The model.

RecordTableModel::RecordTableModel(const RecordKindTable& kindTable, QObject* parent)
    : QAbstractTableModel(parent), kindTable_(kindTable) {}

void RecordTableModel::setRows(std::vector<RecordRow> rows, const QString& selectedId, QColor tint) {
  // The reset makes the view drop its selection along with the old rows, so
  // RecordTablePane::refresh selects the row again after this call.
  beginResetModel();
  rows_ = std::move(rows);
  selectedId_ = selectedId;
  tint_ = tint;
  endResetModel();
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children, so a valid parent has none to count; the same goes for the columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kindTable_.columns.size());
}

// UserRole gives the row's id whatever the column, and the pane's click handler relies on that to
// learn which record was hit.
QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const RecordRow& row = rows_[static_cast<std::size_t>(index.row())];
  const RecordColumn& column = kindTable_.columns[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: {
      // The raw value is computed first and then formatted. Sorting uses the same value function
      // without the text step.
      const Json value = column.value(row);
      return column.text ? column.text(value) : valueText(value);
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(column.align);
    case Qt::BackgroundRole:
      // An invalid tint means the kind does not colour its selected row, so the view paints its
      // normal background.
      if (tint_.isValid() && row.id == selectedId_) return tint_;
      return {};
    case Qt::UserRole:
      return row.id;
    default:
      return {};
  }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return kindTable_.columns[static_cast<std::size_t>(section)].label;
}

// The pane.

RecordTablePane::RecordTablePane(UserEditEnv env, const RecordKindTable& kindTable,
                                 std::function<void(const QString&)> onSelect,
                                 std::function<void(const QString&)> onAdded, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      kindTable_(kindTable),
      onSelect_(std::move(onSelect)),
      onAdded_(std::move(onAdded)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("recordTableTitle"));
  title_->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
  header->addWidget(title_, 1);
  auto* add = new QToolButton(this);
  add->setObjectName(QStringLiteral("recordAdd"));
  add->setText(QStringLiteral("+"));
  add->setToolTip(env_.texts.text(QStringLiteral("customer_add")));
  add->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
  header->addWidget(add);
  column->addLayout(header);

  model_ = new RecordTableModel(kindTable_, this);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("recordTable"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(34);
  table_->horizontalHeader()->setFixedHeight(34);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->horizontalHeader()->setSectionsClickable(true);
  // The primary colour at a sixth over the surface, solid so no other style shows through.
  const QColor headerTint = QColor::fromRgbF(env_.surface.redF() * 5 / 6 + env_.primary.redF() / 6,
                                             env_.surface.greenF() * 5 / 6 + env_.primary.greenF() / 6,
                                             env_.surface.blueF() * 5 / 6 + env_.primary.blueF() / 6);
  QColor grid = env_.onSurface;
  grid.setAlpha(50);
  table_->setStyleSheet(
      QStringLiteral("QTableView { background: %1; color: %2; gridline-color: %3; selection-background-color: %4; }"
                     "QHeaderView::section { background: %5; color: %2; padding: 4px; border: none; "
                     "font-weight: 600; }")
          .arg(env_.surface.name(), env_.onSurface.name(), grid.name(QColor::HexArgb), env_.primary.name(),
               headerTint.name()));
  table_->horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView { background: %1; } QHeaderView::section { background: %1; color: %2; padding: 4px; "
                     "border: none; font-weight: 600; }")
          .arg(headerTint.name(), env_.onSurface.name()));
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setWordWrap(false);
  // Fixed widths where the kind gives them; the rest share what the least width leaves.
  int fixed = 0;
  int free = 0;
  for (const RecordColumn& c : kindTable_.columns) {
    if (c.width > 0) {
      fixed += c.width;
    } else {
      ++free;
    }
  }
  // With a least width of 1000, one fixed column of 200 and four free ones, each free column gets
  // 800 / 4 = 200. The lower bound of 90 holds when the fixed widths use up the space, and the
  // test for free columns avoids a division by zero.
  const int share = free > 0 ? std::max(90, (kindTable_.minTableWidth - fixed) / free) : 0;
  freeShare_ = share;
  for (int i = 0; i < static_cast<int>(kindTable_.columns.size()); ++i) {
    const int width = kindTable_.columns[static_cast<std::size_t>(i)].width;
    table_->setColumnWidth(i, width > 0 ? width : share);
  }
  column->addWidget(table_, 1);
  table_->installEventFilter(this);

  connect(add, &QToolButton::clicked, this, &RecordTablePane::_addRecord);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &RecordTablePane::_sortable);
  // Listens to clicks and not to selection changes, so the selectRow and clearSelection calls in
  // refresh do not report a new choice.
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    const QString id = model_->data(index, Qt::UserRole).toString();
    if (onSelect_) onSelect_(id);
  });
  connect(env_.users, &UsersSettingsSession::changed, this, &RecordTablePane::refresh);
  // The first fill comes last because refresh uses the model, the table, the title and freeShare_,
  // which are all set above.
  refresh();
}

void RecordTablePane::setSelectedId(const std::optional<QString>& id) {
  selectedId_ = id;
  refresh();
}

// The ids in the order shown, after sorting.
QStringList RecordTablePane::ids() const {
  QStringList ids;
  for (const RecordRow& row : model_->rows()) ids << row.id;
  return ids;
}

QString RecordTablePane::title() const { return title_->text(); }

// A click on the sorted column flips the direction, and a click on another starts ascending. Two
// clicks on the name and one on the rate therefore leave the rate ascending. Columns that are not
// sortable leave the current order alone.
void RecordTablePane::_sortable(int column) {
  if (column < 0 || column >= static_cast<int>(kindTable_.columns.size())) return;
  if (!kindTable_.columns[static_cast<std::size_t>(column)].sortable) return;
  if (column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  refresh();
}

// Rebuilds the whole table from the session. Sorting works on the fetched copy, so the order in
// the document is untouched, and with no column chosen the rows stay as the kind delivers them.
void RecordTablePane::refresh() {
  std::vector<RecordRow> rows = kindTable_.rows(*env_.users);
  if (sortColumn_ >= 0) {
    const RecordColumn& column = kindTable_.columns[static_cast<std::size_t>(sortColumn_)];
    const bool up = ascending_;
    std::stable_sort(rows.begin(), rows.end(), [&](const RecordRow& a, const RecordRow& b) {
      const int order = kindTable_.compare(column.value(a), column.value(b));
      // Descending order tests for greater instead of reversing the result, so equal rows keep
      // their order both ways. Rates a 5, b 5, c 7 give a, b, c going up and c, a, b going down.
      return up ? order < 0 : order > 0;
    });
  }
  const QString selected = selectedId_.value_or(QString());
  QColor tint;
  if (kindTable_.tintSelected) {
    tint = env_.primary;
    // An alpha of 102 out of 255 is 40 percent, so the row's background still shows through the
    // tint.
    tint.setAlpha(102);
  }
  model_->setRows(std::move(rows), selected, tint);
  fitColumns();
  title_->setText(QStringLiteral("%1 (%2)").arg(kindTable_.texts.tableTitle).arg(model_->rowCount()));
  auto* header = table_->horizontalHeader();
  header->setSortIndicatorShown(sortColumn_ >= 0);
  if (sortColumn_ >= 0) header->setSortIndicator(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  const int at = static_cast<int>(ids().indexOf(selected));
  // The selected record may be missing from the rows, for instance after its deletion. The
  // highlight is then cleared, but selectedId_ is kept.
  if (selectedId_ && at >= 0) {
    table_->selectRow(at);
  } else {
    table_->clearSelection();
  }
}

void RecordTablePane::fitColumns() {
  // A column is as wide as its longest text ("Max Manager"), up to a bound, never narrower
  // than its own width or share: a name is not cut while the table has room for it.
  constexpr int kMostFitted = 320;
  for (int i = 0; i < static_cast<int>(kindTable_.columns.size()); ++i) {
    const int width = kindTable_.columns[static_cast<std::size_t>(i)].width;
    // The fitted width is set first so that columnWidth below can read it. With a share of 162,
    // contents of 80, 250 and 500 pixels give widths of 162, 250 and 320; a fixed width of 400
    // stays 400, since the bound limits only the fitted part.
    table_->resizeColumnToContents(i);
    table_->setColumnWidth(i, std::max(width > 0 ? width : freeShare_, std::min(table_->columnWidth(i), kMostFitted)));
  }
}

bool RecordTablePane::eventFilter(QObject* watched, QEvent* event) {
  // The pane is built before it joins the styled frame, so its first fit measured the
  // desktop's font; the frame's font reaches the table later and is measured again.
  if (watched == table_ && event->type() == QEvent::FontChange) fitColumns();
  // The event is passed on and not consumed, so the table still handles its own font change.
  return QWidget::eventFilter(watched, event);
}

void RecordTablePane::_addRecord() {
  addCandidate(NewRecordIdDialog::ask(this, kindTable_.texts.dialogTitle, kindTable_.texts.hint, env_.texts));
}

// Takes the dialog's answer as an argument, so adding a record works without the dialog too. A
// cancelled or empty answer does nothing.
void RecordTablePane::addCandidate(const std::optional<QString>& candidate) {
  if (!candidate || candidate->isEmpty()) return;
  const std::string id = candidate->toStdString();
  const Json& data = env_.users->curr({"data"});
  // All kinds share the "data" object, so an id taken by a record of another kind is refused as
  // well. The test looks at the key alone and not at what is stored under it.
  if (data.is_object() && data.contains(id)) {
    if (env_.snack) env_.snack(kindTable_.texts.exists);
    return;
  }
  kindTable_.create(*env_.users, id, kindTable_.defaults());
  // The record has to exist before this call, since the callback selects it and the new inspector
  // reads it from the session.
  if (onAdded_) onAdded_(*candidate);
}

// The inspector.

RecordInspector::RecordInspector(UserEditEnv env, RecordKindTexts texts, QString id, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), texts_(std::move(texts)), id_(std::move(id)) {
  // A failed local write says so, whichever of this panel's writes it was.
  connect(env_.users, &SettingSession::saveFailed, this, [this](const QString& error) {
    snack(env_.texts.text(QStringLiteral("user_save_failed")).replace(QStringLiteral("{}"), error));
  });
}

UsersSettingsSession& RecordInspector::users() const { return *env_.users; }

void RecordInspector::snack(const QString& message) const {
  if (env_.snack) env_.snack(message);
}

// Changes one member of this inspector's record in memory and marks the panel as changed; nothing
// is written until save.
void RecordInspector::_patch(const std::string& key, Json value) {
  users().set_curr({"data", id_.toStdString(), key}, std::move(value));
  setChanged(true);
}

void RecordInspector::setChanged(bool changed) {
  changed_ = changed;
  updateSave();
}

void RecordInspector::updateSave() {
  // The button is still null while a constructor fills its fields, before buildBottomRow has run.
  // Validity is looked up only here, so a field that changes it has to bring about this call, as
  // setChanged does.
  if (saveButton_) saveButton_->setEnabled(changed_ && fieldsValid());
}

QCoro::Task<> RecordInspector::save() {
  QPointer<RecordInspector> self(this);
  // Copied into the coroutine because the inspector may be destroyed during the wait, and env_
  // with it.
  UsersSettingsSession* session = env_.users;
  const SettingSaveResult result = co_await session->save();
  // On failure the changed flag stays set, so the Save button remains enabled for another try.
  if (!self || !result.ok()) co_return;
  self->setChanged(false);
  self->snack(
      self->env_.texts.text(QStringLiteral("user_kind_saved")).replace(QStringLiteral("{}"), self->texts_.kind));
}

QString recordDeleteButtonStyle(bool filled) {
  return filled ? QStringLiteral(
                      "background: #d32f2f; color: #ffffff; font-weight: 600; padding: 6px 14px; "
                      "border: none; border-radius: 4px;")
                : QStringLiteral("color: #d32f2f;");
}

bool RecordInspector::ask(const QString& title, const QString& text, bool filledDelete) {
  // When confirm_ is set, it gives the answer and no box is shown.
  if (confirm_) return confirm_(this, title, text);
  QMessageBox box(this);
  box.setWindowTitle(title);
  box.setText(text);
  box.addButton(env_.texts.text(QStringLiteral("dialog_cancel")), QMessageBox::RejectRole);
  QPushButton* remove = box.addButton(env_.texts.text(QStringLiteral("dialog_delete")), QMessageBox::DestructiveRole);
  remove->setStyleSheet(recordDeleteButtonStyle(filledDelete));
  box.exec();
  // Only the delete button counts as consent; closing the box in another way leaves the record
  // alone.
  return box.clickedButton() == remove;
}

void RecordInspector::_confirmDelete() {
  if (!ask(env_.texts.text(QStringLiteral("user_delete_kind")).replace(QStringLiteral("{}"), texts_.kind),
           env_.texts.text(QStringLiteral("user_delete_ask")).replace(QStringLiteral("{}"), id_))) {
    return;
  }
  // Runs while the record is still in the session, so an override can read it.
  cleanUpBeforeDelete();
  // Null takes the place of the whole record. rowsOfKind lists only objects, so the entry drops
  // out of such tables.
  users().set_curr({"data", id_.toStdString()}, Json());
  // Said once the write ends: the deletion, or why it was not stored (saveFailed says
  // the failure to this page).
  // The inspector may go with the record before the write ends; the page's snack stays.
  QString deleted = env_.texts.text(QStringLiteral("user_kind_deleted"));
  // The text holds two placeholders, first the kind and then the id, so they are filled one at a
  // time; a plain replace would put the kind in both. For example, "{} {} deleted" with Table and
  // t1 becomes "Table t1 deleted".
  deleted.replace(deleted.indexOf(QLatin1String("{}")), 2, texts_.kind);
  deleted.replace(deleted.lastIndexOf(QLatin1String("{}")), 2, id_);
  QCoro::connect(env_.users->save(), env_.users, [snack = env_.snack, deleted](const SettingSaveResult& saved) {
    if (saved.ok() && snack) snack(deleted);
  });
}

QLabel* RecordInspector::buildHeader(const QString& text) {
  auto* header = new ElidedLabel(text, this);
  header->setObjectName(QStringLiteral("inspectorHeader"));
  header->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
  header->setMinimumWidth(80);
  return header;
}

// Creates both buttons and connects them to the shared delete and save. A subclass that deletes
// differently has to reconnect deleteButton_ after this call, because the button does not exist
// before.
QWidget* RecordInspector::buildBottomRow() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 6, 12, 10);
  deleteButton_ = new QToolButton(row);
  deleteButton_->setObjectName(QStringLiteral("recordDelete"));
  deleteButton_->setText(QStringLiteral("\U0001F5D1"));
  deleteButton_->setToolTip(env_.texts.text(QStringLiteral("dialog_delete")));
  deleteButton_->setStyleSheet(QStringLiteral("QToolButton { color: #d32f2f; font-size: 20px; }"));
  saveButton_ = new QToolButton(row);
  saveButton_->setObjectName(QStringLiteral("recordSave"));
  saveButton_->setText(QStringLiteral("\U0001F4BE"));
  saveButton_->setToolTip(env_.texts.text(QStringLiteral("save")));
  saveButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; } QToolButton:disabled { color: "
                                            "#9e9e9e; }")
                                 .arg(env_.primary.name()));
  line->addWidget(deleteButton_);
  line->addStretch();
  line->addWidget(saveButton_);
  connect(deleteButton_, &QToolButton::clicked, this, &RecordInspector::_confirmDelete);
  connect(saveButton_, &QToolButton::clicked, this, [this] { runDetached(save()); });
  // Gives the new button its proper state, as earlier calls found no button to update.
  updateSave();
  return row;
}

// The page.

RecordPage::RecordPage(UserEditEnv env, RecordKindTable kindTable, InspectorFactory inspector, int minPaneWidth,
                       int maxPaneWidth, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      kindTable_(std::move(kindTable)),
      factory_(std::move(inspector)),
      minPaneWidth_(minPaneWidth),
      maxPaneWidth_(maxPaneWidth) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  // A clicked row and a newly added record take the same path, so a new record opens in the
  // inspector right away.
  auto pick = [this](const QString& id) { select(id); };
  pane_ = new RecordTablePane(env_, kindTable_, pick, pick, this);
  pane_->setMinimumWidth(minPaneWidth);
  pane_->setMaximumWidth(maxPaneWidth);
  row_->addWidget(pane_, 1);
  auto* divider = new QFrame(this);
  divider->setFixedWidth(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 90);"));
  row_->addWidget(divider);
  placeholder_ = new QLabel(kindTable_.texts.placeholder, this);
  placeholder_->setObjectName(QStringLiteral("recordPlaceholder"));
  placeholder_->setAlignment(Qt::AlignCenter);
  // The placeholder has the same stretch of 2 as the inspector that replaces it, against 1 for the
  // pane.
  row_->addWidget(placeholder_, 2);
}

void RecordPage::setMinPaneShare(double share) {
  minPaneShare_ = share;
  placePane();
}

void RecordPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePane();
}

void RecordPage::placePane() {
  // The share is taken of the top-level window, not of this page. With a least width of 500 and a
  // share of 0.5, a window 1200 wide gives 600.
  const int least = std::max(minPaneWidth_, static_cast<int>(std::ceil(minPaneShare_ * window()->width())));
  pane_->setMinimumWidth(least);
  // The upper bound rises with the lower one so that the two never cross: with a maximum of 650, a
  // least width of 600 leaves it at 650, while one of 800 raises it to 800.
  pane_->setMaximumWidth(std::max(maxPaneWidth_, least));
}

// Switches the page to one record, or to the placeholder when there is no id. Choosing the current
// id again keeps the open inspector, and with it the state of its fields.
void RecordPage::select(const std::optional<QString>& id) {
  if (id == selectedId_ && (inspector_ || !id)) return;
  selectedId_ = id;
  pane_->setSelectedId(id);
  if (inspector_) {
    row_->removeWidget(inspector_);
    // Gone for the document at once, though deleted later.
    QObject::disconnect(env_.users, nullptr, inspector_, nullptr);
    inspector_->hide();
    // Deletion is put off because this call can come from the inspector itself, as when a deleted
    // group closes its own panel; destroying it at once would pull it from under the running code.
    inspector_->deleteLater();
    inspector_ = nullptr;
  }
  if (!id) {
    placeholder_->show();
    return;
  }
  placeholder_->hide();
  inspector_ = factory_(*this, *id);
  // The factory may return a widget without a parent, as GroupPage's does. The page takes
  // ownership here.
  inspector_->setParent(this);
  // Its fields keep a usable width; a narrow window scrolls the page sideways instead.
  inspector_->setMinimumWidth(kInspectorLeastWidth);
  row_->addWidget(inspector_, 2);
  // setParent leaves a widget hidden, so without this call the inspector would not appear on a
  // page that is already visible.
  inspector_->show();
}

}  // namespace kestrio::user_edit
