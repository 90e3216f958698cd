/*
 * Shows the table-side options as a form over one document and writes them back on save. The
 * constructor builds the widgets, then _hydrate() fills them from the document. The mapping rows
 * are a view of entries_: picks go there through _updateEntry(), while adding and removing change
 * the list and call rebuildRows(). The switches hold their own state and the column count lives in
 * columns_. _save() gathers these three sources into one set of keys for saveKeys(), so nothing
 * reaches the document before that.
 */
#include "app/apps/admin/tableside/table_side_admin_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/typed_setting.h"
#include "app/shell/store_shell.h"
#include "app/state/house_settings_session.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The key is both the field in the document and the checkbox's object name, by which option()
// finds it again. The fallback stands in for a value that is missing or not a boolean.
struct TableSideSwitch {
  const char* key;
  const char* title;  // catalogue entries
  const char* subtitle;
  bool fallback;
};
// The order is that on the screen. enableTips() uses credit_pay, prompt_tip and
// prompt_tip_after_pay without a null check, so these three must stay in the table.
constexpr TableSideSwitch kTableSideSwitches[] = {
    {"credit_pay", "opt_credit_pay", "opt_credit_pay_desc", false},
    {"prompt_tip", "opt_prompt_tip", "opt_prompt_tip_desc", true},
    {"prompt_tip_after_pay", "opt_prompt_tip_after_pay", "opt_prompt_tip_after_pay_desc", false},
    {"email_receipt", "opt_email_receipt", "opt_email_receipt_desc", false},
    {"text_receipt", "opt_text_receipt", "opt_text_receipt_desc", false},
};

// A table id stored as a number is taken as its text, 12 as "12", where get<std::string>() would
// throw.
std::string tableSideText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// An empty id stands for "nothing to choose"; _save() leaves such a row out.
std::string tableSideFirst(const std::vector<std::string>& ids) { return ids.empty() ? std::string() : ids.front(); }

}  // namespace

// The base takes deps.page before deps is moved into deps_; bases are initialised before members,
// so the order holds.
TableSideAdminPage::TableSideAdminPage(TableSideAdminPageDeps deps, QWidget* parent)
    : OptionsPageFrame(deps.page, "table_side_admin",
                       deps.page.shell->localizations().text(QStringLiteral("tableside_settings_title")), parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("tableSideAdminPage"));
  // Both lists are read once, here. A station or table added while the page is open does not
  // appear until the page is built anew. Without a session the list stays empty and its column
  // shows a disabled field.
  if (deps_.users) stationIds_ = deps_.users->station_ids();
  if (deps_.house) tableIds_ = deps_.house->table_ids();
  QVBoxLayout* body = addScrollBody();
  QWidget* content = body->parentWidget();
  body->setSpacing(12);

  QVBoxLayout* map = admin::optionsCard(content, body, QStringLiteral("▤"),
                                        texts().text(QStringLiteral("tableside_mapping")), "tableMapCard");
  auto* line = new QLabel(texts().text(QStringLiteral("tableside_mapping_desc")), content);
  ui::setRole(line, "caption");
  map->addWidget(line);
  map->addWidget(admin::optionsDivider(content));
  // The rows have a container of their own, so rebuildRows() can empty its layout without touching
  // the rest of the card.
  mapRows_ = new QWidget(content);
  mapRows_->setObjectName(QStringLiteral("tableMapRows"));
  auto* rows = new QVBoxLayout(mapRows_);
  rows->setContentsMargins(0, 0, 0, 0);
  map->addWidget(mapRows_);
  auto* add = new QPushButton(QStringLiteral("＋  ") + texts().text(QStringLiteral("tableside_add_mapping")), content);
  add->setObjectName(QStringLiteral("addStationMapping"));
  connect(add, &QPushButton::clicked, this, &TableSideAdminPage::_addTableMapEntry);
  map->addWidget(add, 0, Qt::AlignLeft);

  QVBoxLayout* payment =
      admin::optionsCard(content, body, QStringLiteral("💳"), texts().text(QStringLiteral("payment_settings_title")),
                         "tableSidePaymentCard");
  for (const TableSideSwitch& s : kTableSideSwitches) {
    QCheckBox* toggle = admin::optionsSwitch(content, payment, texts().text(QString::fromLatin1(s.title)),
                                             texts().text(QString::fromLatin1(s.subtitle)), s.key);
    // Compared as string_view, since == on two const char* would compare addresses.
    if (std::string_view(s.key) == "credit_pay")
      connect(toggle, &QCheckBox::toggled, this, &TableSideAdminPage::enableTips);
  }
  payment->addWidget(admin::optionsDivider(content));
  auto* columnsLine = new QHBoxLayout;
  auto* columnsLabel =
      new QLabel(QStringLiteral("▦  ") + texts().text(QStringLiteral("tableside_menu_columns")), content);
  ui::setRole(columnsLabel, "strong");
  columnsLine->addWidget(columnsLabel);
  columnsBox_ = new QComboBox(content);
  columnsBox_->setObjectName(QStringLiteral("menuColumns"));
  columnsBox_->setMinimumWidth(120);
  for (int n = 1; n <= 6; ++n) columnsBox_->addItem(QString::number(n), n);
  // activated comes from a user's pick and not from setCurrentIndex(), so filling the box in
  // _hydrate() does not write back to columns_.
  connect(columnsBox_, &QComboBox::activated, this,
          [this](int index) { columns_ = columnsBox_->itemData(index).toInt(); });
  columnsLine->addWidget(columnsBox_);
  columnsLine->addStretch(1);
  payment->addLayout(columnsLine);
  auto* note = new QLabel(texts().text(QStringLiteral("tableside_menu_columns_desc")), content);
  note->setWordWrap(true);
  ui::setRole(note, "caption");
  payment->addWidget(note);

  addSaveBar(body, [this] { (void)_save(); });
  // Last, because it uses the switches, the column box and the row container made above.
  _hydrate();
}

QCheckBox* TableSideAdminPage::option(const char* key) const { return findChild<QCheckBox*>(QString::fromLatin1(key)); }

// Disabling a checkbox leaves its tick alone and _save() reads the tick, so a stored prompt_tip of
// true survives a save with card payment off.
void TableSideAdminPage::enableTips() {
  // Turned off, card payment keeps the tip choices; they only wait.
  const bool card = option("credit_pay")->isChecked();
  option("prompt_tip")->setEnabled(card);
  option("prompt_tip_after_pay")->setEnabled(card);
}

// Replaces the form's whole state with the document's; edits not yet saved are lost.
void TableSideAdminPage::_hydrate() {
  const Json data = admin::dataCopy(document().curr({"data"}));
  entries_.clear();
  const Json map = data.contains("table_map") ? data["table_map"] : Json();
  if (map.is_object()) {
    for (const auto& [station, table] : map.items()) entries_.push_back({station, tableSideText(table)});
  }
  // The form has at least one row. With nothing stored it offers the first station and table, and
  // a save without a change writes that pair.
  if (entries_.empty()) entries_.push_back({tableSideFirst(stationIds_), tableSideFirst(tableIds_)});
  for (const TableSideSwitch& s : kTableSideSwitches)
    option(s.key)->setChecked(admin::_get<bool>(data, s.key, s.fallback));
  // Called directly as well, since a checkbox that already has the value emits no toggled.
  enableTips();
  // A stored 9 becomes 6, -2 becomes 1 and a missing value 3. The clamp also makes sure that
  // findData() below finds an entry, as the box holds 1 to 6.
  columns_ = std::clamp(admin::_get<int>(data, "num_of_column", 3), 1, 6);
  columnsBox_->setCurrentIndex(columnsBox_->findData(columns_));
  rebuildRows();
}

// The new row may repeat a station that already has one; _save() settles that in favour of the
// lower row.
void TableSideAdminPage::_addTableMapEntry() {
  entries_.push_back({tableSideFirst(stationIds_), tableSideFirst(tableIds_)});
  rebuildRows();
}

// The last row cannot be removed. The button calls this late, through a timer, so the index is
// checked against the rows that exist by then.
void TableSideAdminPage::_removeTableMapEntry(int index) {
  if (entries_.size() <= 1 || index < 0 || index >= static_cast<int>(entries_.size())) return;
  entries_.erase(entries_.begin() + index);
  rebuildRows();
}

// A nullopt leaves that side of the row as it is. No rebuild follows, because the box the user
// picked from already shows the new value.
void TableSideAdminPage::_updateEntry(int index, std::optional<std::string> stationId,
                                      std::optional<std::string> tableId) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  _TableMapEntry next = entries_[static_cast<std::size_t>(index)];
  if (stationId) next.stationId = *stationId;
  if (tableId) next.tableId = *tableId;
  entries_[static_cast<std::size_t>(index)] = std::move(next);
}

// Builds the rows afresh after each change in their number, because the handlers carry the row's
// index: once row 0 is removed, the former row 1 must answer as 0.
void TableSideAdminPage::rebuildRows() {
  auto* rows = static_cast<QVBoxLayout*>(mapRows_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old row is hidden now and does not show beside
      // the new ones.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, and deleting it does not delete the widget.
    delete item;
  }
  // Gives a combo box, or a disabled text field when there is nothing to list. The casts further
  // down then yield null for the field and no handler is connected.
  const auto pick = [this](QWidget* row, const std::vector<std::string>& ids, const std::string& current,
                           const QString& label, const QString& none, bool tables) -> QWidget* {
    if (ids.empty()) {
      auto* field = new QLineEdit(row);
      field->setObjectName(tables ? QStringLiteral("tableField") : QStringLiteral("stationField"));
      field->setPlaceholderText(none);
      field->setToolTip(label);
      field->setEnabled(false);
      return field;
    }
    auto* box = new QComboBox(row);
    box->setObjectName(tables ? QStringLiteral("tableBox") : QStringLiteral("stationBox"));
    box->setToolTip(label);
    box->setMinimumWidth(180);
    for (const std::string& id : ids) {
      QString shown = QString::fromStdString(id);
      if (tables && deps_.house) {
        if (const auto name = deps_.house->getTableName(id))
          shown += QStringLiteral(" (%1)").arg(QString::fromStdString(*name));
      }
      // The text may carry the table's name, as in "T10 (Window)"; the bare id is kept as the
      // item's data, and the handlers read that.
      box->addItem(shown, QString::fromStdString(id));
    }
    // An id no longer listed shows the first one; the row keeps its id until a pick.
    const int at = box->findData(QString::fromStdString(current));
    box->setCurrentIndex(at < 0 ? 0 : at);
    return box;
  };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const int index = static_cast<int>(i);
    auto* row = new QWidget(mapRows_);
    row->setObjectName(QStringLiteral("tableMapRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    QWidget* station =
        pick(row, stationIds_, entries_[i].stationId, texts().text(QStringLiteral("tableside_station_id")),
             texts().text(QStringLiteral("tableside_no_stations")), false);
    QWidget* table = pick(row, tableIds_, entries_[i].tableId, texts().text(QStringLiteral("tableside_table_id")),
                          texts().text(QStringLiteral("tableside_no_tables")), true);
    if (auto* box = qobject_cast<QComboBox*>(station)) {
      connect(box, &QComboBox::activated, this, [this, box, index](int at) {
        _updateEntry(index, box->itemData(at).toString().toStdString(), std::nullopt);
      });
    }
    if (auto* box = qobject_cast<QComboBox*>(table)) {
      connect(box, &QComboBox::activated, this, [this, box, index](int at) {
        _updateEntry(index, std::nullopt, box->itemData(at).toString().toStdString());
      });
    }
    line->addWidget(station, 1);
    line->addWidget(new QLabel(QStringLiteral("→"), row));
    line->addWidget(table, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeMapping"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(texts().text(QStringLiteral("tableside_remove_mapping")));
    remove->setEnabled(entries_.size() >= 2);
    // After this click's handling: the rebuild deletes the button.
    connect(remove, &QToolButton::clicked, this,
            [this, index] { QTimer::singleShot(0, this, [this, index] { _removeTableMapEntry(index); }); });
    line->addWidget(remove);
    mapRows_->layout()->addWidget(row);
  }
}

QCoro::Task<bool> TableSideAdminPage::_save() {
  Json map = Json::object();
  // Rows with an empty side are left out. Of two rows for one station the lower wins: S1 with T2
  // and then S1 with T10 saves S1 with T10.
  for (const _TableMapEntry& entry : entries_) {
    if (!entry.stationId.empty() && !entry.tableId.empty()) map[entry.stationId] = entry.tableId;
  }
  Json keys{{"table_map", std::move(map)}, {"num_of_column", std::clamp(columns_, 1, 6)}};
  for (const TableSideSwitch& s : kTableSideSwitches) keys[s.key] = option(s.key)->isChecked();
  QString saved = texts().text(QStringLiteral("tableside_saved"));
  // Just the keys gathered here are replaced; others in the document's data stay.
  co_return co_await saveKeys(std::move(keys), std::move(saved));
}

// The page keeps pointers into the store's documents, so it must not outlive the open store.
QWidget* buildTableSideAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  TableSideAdminPageDeps deps;
  SettingsDocuments& documents = context.context->documents();
  deps.page = adminPageDeps(context, &documents.tableSideAdmin());
  deps.users = &documents.users();
  deps.house = &documents.house();
  return new TableSideAdminPage(std::move(deps));
}

}  // namespace kestrio
