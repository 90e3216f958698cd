/*
 * Builds the rows of a menu inspector and keeps three states in step: the saved node, the
 * inspector's working copy and the session's draft. A subclass makes its rows first and then calls
 * finish, which lays them out, connects the signals and starts the first load. An edit goes into
 * the working copy through applyPatch or replaceEntry and from there to the session's draft, while
 * saving and deleting come from the footer. Each row registers a refresher that compares the
 * working copy with the saved node, and refreshRows runs them after a change from either side.
 */
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "app/router/detached_task.h"
#include "app/state/menu_session.h"
#include "app/state/printers_settings_session.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_utils.h"
#include "app/utils/map_path.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/inspector/utils.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/schedule_editor.h"
#include "app/widgets/ui_style.h"

namespace kestrio::menu_edit {
namespace {

// Gives null for a missing key and for a map that is no object, so a missing key and a stored null
// look alike here. Code that must tell them apart has to ask contains as well.
Json menuNodeValueAt(const Json& map, const std::string& key) {
  if (map.is_object()) {
    auto it = map.find(key);
    if (it != map.end()) return *it;
  }
  return Json();
}

// Booleans, lists, objects and null give an empty text.
QString menuNodeTextOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return numberText(value);
  return {};
}

// A value that is no list counts as an empty one. Entries that are neither text nor number become
// empty texts, so positions are kept.
QStringList menuNodeList(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& v : value) out << menuNodeTextOf(v);
  return out;
}

// Entries are written as strings, so a number read by menuNodeList comes back as text once the
// list is edited: 5 becomes "5".
Json menuNodeJsonList(const QStringList& values) {
  Json out = Json::array();
  for (const QString& v : values) out.push_back(v.toStdString());
  return out;
}

// Sets a value at a nested path; a null value removes the last step.
Json menuNodeWithPath(Json root, const JsonPath& path, const Json& value) {
  // An empty path returns root unchanged and ignores the value.
  if (path.empty()) return root;
  // Whatever stands in the way of the path is replaced by an object: null with the path a, b and
  // the value 1 becomes {"a": {"b": 1}}.
  if (!root.is_object()) root = Json::object();
  if (path.size() == 1) {
    if (value.is_null())
      root.erase(path[0]);
    else
      root[path[0]] = value;
    return root;
  }
  // Works on a copy of the child and puts it back, so the siblings at each level survive. Removing
  // the last key leaves its parent as an empty object.
  Json child = menuNodeValueAt(root, path[0]);
  root[path[0]] = menuNodeWithPath(child, JsonPath(path.begin() + 1, path.end()), value);
  return root;
}

// A list field inside a holder, built again when its entries change.
struct MenuNodeListHolder {
  // The holder keeps its place in the column for the life of the row, while the field inside it is
  // deleted and made anew. Shared ownership by the row's closures keeps this state alive between
  // refreshes.
  QWidget* holder = nullptr;
  ComboListField* field = nullptr;
  std::vector<combo_list::Entry> entries;
  // The values last given to the field. Null never equals the array a refresher compares with, so
  // null forces the next refresh to fill the field.
  Json lastShown;
};

// Drop-downs sized to their longest entry would push a list past the 320-pixel pane.
void menuNodeNarrowCombos(QWidget* field) {
  // Reaches only the drop-downs that exist at this moment, which is why the refreshers call it
  // after setValues and not once when the field is built.
  for (auto* combo : field->findChildren<QComboBox*>()) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
  }
}

// Compares position by position, so the same entries in another order count as a change.
bool menuNodeSameEntries(const std::vector<combo_list::Entry>& a, const std::vector<combo_list::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].value != b[i].value || a[i].label != b[i].label || a[i].enabled != b[i].enabled) return false;
  }
  return true;
}

}  // namespace

// Integers print without a decimal point, floats always show that they are floats: 10 gives "10",
// 10.0 gives "10.0" and 8.5 gives "8.5". Anything but a number gives an empty text.
QString numberText(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return QString::fromStdString(value.dump());
  if (!value.is_number_float()) return {};
  const double d = value.get<double>();
  char buffer[64];
  // Writes the shortest digits that read back as the same double, whatever the locale. Such a text
  // is far shorter than the buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
  // The 'e' keeps ".0" off exponent forms such as "1e+22", and the 'n' keeps it off "inf" and
  // "nan".
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
    text += QStringLiteral(".0");
  return text;
}

// Only stores its arguments. Rows and loading wait for finish, since a virtual call made from here
// would not reach the subclass's overrides. menu_ is read from deps_ because the parameter has
// been moved from, so deps_ must be declared before it.
MenuNodeInspector::MenuNodeInspector(InspectorDeps deps, std::string parentId, std::string nodeId, Names names,
                                     QWidget* parent)
    : InspectorBase(parent),
      deps_(std::move(deps)),
      parentId_(std::move(parentId)),
      nodeId_(std::move(nodeId)),
      names_(std::move(names)),
      menu_(deps_.menu) {
  setObjectName(QStringLiteral("menuInspector"));
}

MenuNodeInspector::~MenuNodeInspector() {
  // Qt would cut this connection only in the QObject destructor, after this class's members are
  // gone; a change signalled in between must not reach onExternal.
  if (menu_) disconnect(menu_, nullptr, this, nullptr);
}

// Called once by the subclass after its rows exist. The layouts take over the sections, so the
// pane owns them from here on.
void MenuNodeInspector::finish(const QList<QWidget*>& sections) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("inspectorScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The content follows the width of the viewport, so rows have to fit the pane; what is wider is
  // cut off and cannot be scrolled to.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("inspectorContent"));
  column_ = new QVBoxLayout(content);
  // The scroll bar stands in the right-hand gap.
  column_->setContentsMargins(12, 8, 4, 16);
  column_->setSpacing(10);
  for (QWidget* s : sections) column_->addWidget(s);
  // Takes up the spare height, so a short inspector keeps its rows at the top.
  column_->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  FooterTexts texts;
  texts.save = deps_.texts.text(QStringLiteral("footer_save"));
  texts.saving = deps_.texts.text(QStringLiteral("footer_saving"));
  texts.del = deps_.texts.text(QStringLiteral("btn_delete"));
  // The footer keeps the callback, so the callback checks that the pane still exists before using
  // it.
  QPointer<MenuNodeInspector> self(this);
  footer_ = new InspectorFooter(
      texts, true,
      [self]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->_confirmDelete();
      },
      this);
  outer->addWidget(footer_);
  // A slot cannot await, so saving and deleting run as detached tasks.
  connect(footer_, &InspectorFooter::saveRequested, this, [this] { runDetached(save()); });
  connect(footer_, &InspectorFooter::deleteConfirmed, this, [this] { runDetached(deleteIt()); });
  connect(this, &InspectorBase::rebuilt, this, &MenuNodeInspector::refreshRows);

  // A change of the menu may reload the node, unlike the sources connected below it.
  if (menu_) connect(menu_, &SettingSession::changed, this, &MenuNodeInspector::onExternal);
  // Printer, station and language changes only redraw the rows' entries.
  if (deps_.printers) connect(deps_.printers, &SettingSession::changed, this, &MenuNodeInspector::refreshRows);
  if (deps_.kds) connect(deps_.kds, &SettingSession::changed, this, &MenuNodeInspector::refreshRows);
  if (deps_.store) connect(deps_.store, &StoreContext::changed, this, &MenuNodeInspector::refreshRows);
  // Comes last because loadHydrated never waits: the load may signal before this call returns, and
  // the connections and the footer must be there by then.
  runDetached(hydrate());
}

// A new parent alone needs no reload, as the node's data does not depend on it. Staying on the
// same node also keeps the text being typed.
void MenuNodeInspector::setIds(std::string parentId, std::string nodeId) {
  parentId_ = std::move(parentId);
  if (nodeId == nodeId_) return;
  nodeId_ = std::move(nodeId);
  runDetached(hydrate());
}

QLineEdit* MenuNodeInspector::field(const std::string& key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : it->second;
}

// Rows of nested values are filed under dotted keys, such as "options.schedule" or "printer."
// followed by the list's name. An unknown key gives null.
QWidget* MenuNodeInspector::row(const std::string& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second;
}

// Covers the line edits only; focus in a check box, a list or the schedule does not count.
bool MenuNodeInspector::_anyFocus() const {
  for (const auto& [key, edit] : fields_) {
    if (edit->hasFocus()) return true;
  }
  return false;
}

// A confirm function in the dependencies takes the place of the dialog, so the question can be
// answered without one.
QCoro::Task<bool> MenuNodeInspector::_confirmDelete() {
  if (deps_.confirm) co_return co_await deps_.confirm(this, names_.deleteTitle, names_.deleteBody);
  co_return co_await confirmDeleteDialog(this, names_.deleteTitle, names_.deleteBody);
}

// Unlinks the node from its parent in the draft and saves nothing; the node's own data is left
// where it is.
QCoro::Task<> MenuNodeInspector::deleteIt() {
  QPointer<MenuNodeInspector> self(this);
  try {
    if (menu_ && !parentId_.empty() && !nodeId_.empty())
      menu_->deleteFromSubs(deps_.section, parentId_, nodeId_, names_.listName);
    if (deps_.onChanged) deps_.onChanged();
    // The owner may close the pane in answer to onChanged, so the pane is tested again before its
    // texts and its message are used.
    if (self) showSnack(names_.deleted);
  } catch (const std::exception& e) {
    if (self) showSnack(names_.deleteFailure + QString::fromUtf8(e.what()));
  }
  co_return;
}

// A node that was never saved gets an empty object as its original, so its keys all show as
// changed. Without a session or an id both sides are empty, and the pane shows its defaults.
QCoro::Task<Json> MenuNodeInspector::loadHydrated() {
  Json original = Json::object();
  Json current = Json::object();
  if (menu_ && !nodeId_.empty()) {
    const Json saved = menu_->node(deps_.section, nodeId_);
    const Json draft = menu_->getDraft(deps_.section, nodeId_);
    if (saved.is_object()) original = saved;
    if (draft.is_object()) current = draft;
  }
  co_return Json{{"original", std::move(original)}, {"current", std::move(current)}};
}

// Passes the patch on to the session's draft; the saved document is not touched. The change signal
// this raises comes back through onExternal.
void MenuNodeInspector::onDraftChanged(const Json& patch) {
  // A menu without groups has nothing to write under.
  if (menu_ && !nodeId_.empty()) menu_->patchNode(deps_.section, nodeId_, patch);
  if (deps_.onChanged) deps_.onChanged();
}

// An empty result means success; a text is the reason shown to the user. The session saves its
// whole document, so edits made to other nodes go with this one.
QCoro::Task<std::optional<QString>> MenuNodeInspector::onPersist() {
  QPointer<MenuNodeInspector> self(this);
  if (!menu_) co_return std::nullopt;
  // The write to the box is awaited, so a failed write keeps the draft unsaved.
  const SettingSaveResult result = co_await menu_->save();
  if (!result.ok()) co_return QString::fromStdString(result.message());
  // The pane may have been closed during the wait, so deps_ is read only after the test of self.
  if (self && deps_.onChanged) deps_.onChanged();
  co_return std::nullopt;
}

// Reloading replaces the working copy, so it happens only when no line edit has focus and nothing
// is unsaved. Otherwise the rows are redrawn from the working copy and the outside values stay out
// of the fields.
void MenuNodeInspector::onExternal() {
  if (_anyFocus() || dirty()) {
    refreshRows();
    return;
  }
  runDetached(hydrate());
}

void MenuNodeInspector::refreshRows() {
  for (const auto& refresh : refreshers_) refresh();
  // There is no footer until finish has made it.
  if (footer_) footer_->setState(dirty(), saving());
}

// setStr and setNum fill in defaults without a signal and return whether they wrote. This then
// redraws once and sends the whole working copy to the session in a single patch; with nothing
// written, opening a node leaves the menu unchanged.
void MenuNodeInspector::passDefaults(bool wrote) {
  if (!wrote) return;
  emit rebuilt();
  onDraftChanged(current());
}

std::vector<combo_list::Entry> MenuNodeInspector::kitchenPrinterEntries() const {
  std::vector<combo_list::Entry> out;
  // Without a printers session the list is simply empty, and the row still works.
  if (!deps_.printers) return out;
  for (const DropdownItem& d : deps_.printers->kitchen_printer_dropdown_items())
    out.push_back({QString::fromStdString(d.value), QString::fromStdString(d.label), true});
  return out;
}

std::vector<combo_list::Entry> MenuNodeInspector::kdsStationEntries() const {
  std::vector<combo_list::Entry> out;
  if (!deps_.kds) return out;
  for (const DropdownItem& d : deps_.kds->kds_station_dropdown_items())
    out.push_back({QString::fromStdString(d.value), QString::fromStdString(d.label), true});
  return out;
}

// Picks the language of the modifier names and falls back to English when there is no store.
std::string MenuNodeInspector::languageCode() const {
  return deps_.store ? deps_.store->locale().toStdString() : std::string("en");
}

// The function may be kept longer than the pane lives; after that, calling it does nothing.
std::function<void(const Json&)> MenuNodeInspector::patcher() {
  QPointer<MenuNodeInspector> self(this);
  return [self](const Json& patch) {
    if (self) self->applyPatch(patch);
  };
}

// Shows the value without touching the draft, and keeps the caret where the user left it.
void MenuNodeInspector::showText(const std::string& key) {
  if (QLineEdit* f = field(key)) ControllerBinder::setTextKeepCaret(f, menuNodeTextOf(menuNodeValueAt(current(), key)));
}

// Missing and null both take the fallback: a null bg_color with "#ff5500" shows and stores that
// colour and returns true. An empty string is a value and stays. An empty fallback is shown but
// never stored.
bool MenuNodeInspector::setStr(const std::string& key, const QString& fallback) {
  const Json value = menuNodeValueAt(current(), key);
  const bool missing = value.is_null();
  if (QLineEdit* f = field(key)) ControllerBinder::setTextKeepCaret(f, missing ? fallback : menuNodeTextOf(value));
  if (!missing || fallback.isEmpty()) return false;
  setDraftEntryQuietly(key, fallback.toStdString());
  return true;
}

// Unlike setStr this stores any fallback, zero included. A present value is not rewritten, so a
// saved integer 10 stays an integer.
bool MenuNodeInspector::setNum(const std::string& key, double fallback) {
  const Json value = menuNodeValueAt(current(), key);
  const bool missing = value.is_null();
  const Json shown = missing ? Json(fallback) : value;
  if (QLineEdit* f = field(key)) ControllerBinder::setTextKeepCaret(f, menuNodeTextOf(shown));
  if (!missing) return false;
  setDraftEntryQuietly(key, fallback);
  return true;
}

// Replaces the whole value under one top-level key, or removes the key when the value is null.
void MenuNodeInspector::replaceEntry(const std::string& key, Json value) {
  const Json now = menuNodeValueAt(current(), key);
  // Equal values end here, except when the key is stored as null and should be removed: both sides
  // are then null, but contains is true, so the code goes on and erases it.
  if (deepEquals(now, value) && (now.is_null() == !current().contains(key))) return;
  if (value.is_null()) {
    removeDraftEntry(key);
    if (menu_ && !nodeId_.empty()) {
      // The session's node is read, stripped of the key and written back whole, because a patch
      // names keys to set and not keys to drop. The working copy loses the key first, so a redraw
      // set off by set_curr already sees it gone.
      Json node = menu_->getDraft(deps_.section, nodeId_);
      if (node.is_object()) {
        node.erase(key);
        menu_->set_curr({"data", deps_.section, nodeId_}, std::move(node));
      }
    }
    if (deps_.onChanged) deps_.onChanged();
    return;
  }
  setDraftEntryQuietly(key, value);
  emit rebuilt();
  onDraftChanged(Json{{key, std::move(value)}});
}

// A key the saved node lacks reads as null, which makes replaceEntry remove it instead of storing
// an empty value.
void MenuNodeInspector::revertKey(const std::string& key) {
  const Json saved = menuNodeValueAt(original(), key);
  replaceEntry(key, saved);
  // The refreshers of text and number rows update only the changed mark, so the text has to be put
  // back here.
  if (QLineEdit* f = field(key)) ControllerBinder::setTextKeepCaret(f, menuNodeTextOf(saved));
}

// Restores one nested value and keeps its neighbours: reverting one list under "printer" leaves
// the unsaved changes in the other lists. A null from the saved node removes the last step.
void MenuNodeInspector::revertNested(const JsonPath& path) {
  if (path.empty()) return;
  const Json saved = getIn(original(), path);
  const Json entry =
      menuNodeWithPath(menuNodeValueAt(current(), path[0]), JsonPath(path.begin() + 1, path.end()), saved);
  replaceEntry(path[0], entry);
}

FieldRow* MenuNodeInspector::textRow(const std::string& key, const QString& label) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromStdString("field_" + key));
  fields_[key] = edit;
  auto* row = new FieldRow(label, edit, false, 110, [this, key] { revertKey(key); });
  // textEdited fires for the user's typing but not for text set by code, so filling the field does
  // not write back to the draft.
  connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
    applyPatch(Json{{key, text.toStdString()}});
  });
  // Sets the mark alone and leaves the text as it is, so a redraw never disturbs typing.
  onRefresh([this, row, key] { row->setDirty(menuNodeValueAt(current(), key) != menuNodeValueAt(original(), key)); });
  addRow(key, row);
  return row;
}

// Text that is no number, or lies outside 0 to most, is stored as 0.0 while the field keeps what
// was typed. With most at 100, "12.5" stores 12.5, "100" stores 100.0, and "120", "-1" or an empty
// field store 0.0.
FieldRow* MenuNodeInspector::numberRow(const std::string& key, const QString& label, double most) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromStdString("field_" + key));
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  fields_[key] = edit;
  auto* row = new FieldRow(label, edit, false, 110, [this, key] { revertKey(key); });
  connect(edit, &QLineEdit::textEdited, this, [this, key, most](const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // NaN would be saved as null; a discount past 100 % prices the item below nothing.
    applyPatch(Json{{key, ok && std::isfinite(v) && v >= 0.0 && v <= most ? v : 0.0}});
  });
  onRefresh([this, row, key] { row->setDirty(menuNodeValueAt(current(), key) != menuNodeValueAt(original(), key)); });
  addRow(key, row);
  return row;
}

ColorRow* MenuNodeInspector::colorRow(const std::string& key, const QString& label) {
  auto* row = new ColorRow(label, QString(), false, preferencesRecentColors());
  row->edit()->setObjectName(QString::fromStdString("field_" + key));
  // The line edit belongs to the colour row; it is listed here so that focus, hydration and revert
  // treat it like any other field.
  fields_[key] = row->edit();
  connect(row, &ColorRow::changed, this, [this, key](const QString& hex) {
    applyPatch(Json{{key, hex.toStdString()}});
  });
  onRefresh([this, row, key] {
    const Json now = menuNodeValueAt(current(), key);
    row->setValue(now.is_string() ? QString::fromStdString(now.get<std::string>()) : QStringLiteral("#000000"));
    row->setDirty(now != menuNodeValueAt(original(), key));
  });
  addRow(key, row);
  return row;
}

CheckboxRow* MenuNodeInspector::flagRow(const std::string& key, const QString& label) {
  CheckboxRow* row = buildCheckboxRow(patcher(), current(), key, label, original(), [this, key] { revertKey(key); });
  row->setObjectName(QString::fromStdString("flag_" + key));
  onRefresh([this, row, key] {
    const Json now = menuNodeValueAt(current(), key);
    // A missing value and one that is no boolean show as unticked. The mark compares the raw
    // values, so an explicit false against a missing key still counts as changed.
    row->setValue(now.is_boolean() && now.get<bool>());
    row->setDirty(now != menuNodeValueAt(original(), key));
  });
  addRow(key, row);
  return row;
}

// Edits modifier.<kind>.enable and modifier.<kind>.data as one row. The field is first built on
// the first refresh, when the entries are known.
QWidget* MenuNodeInspector::modifierListRow(const std::string& kind, const QString& label) {
  auto state = std::make_shared<MenuNodeListHolder>();
  state->holder = new QWidget;
  auto* line = new QVBoxLayout(state->holder);
  line->setContentsMargins(0, 0, 0, 0);
  const JsonPath enablePath{"modifier", kind, "enable"};
  const JsonPath dataPath{"modifier", kind, "data"};
  // Rebuilds the whole "modifier" entry from the working copy around the one changed path, so the
  // other kinds pass through unchanged.
  auto setPath = [this](const JsonPath& path, Json value) {
    replaceEntry(path[0],
                 menuNodeWithPath(menuNodeValueAt(current(), path[0]), JsonPath(path.begin() + 1, path.end()), value));
  };
  auto build = [this, state, line, label, enablePath, dataPath, setPath] {
    // Deleting the old field also drops its connections, so they are made again below.
    delete state->field;
    state->field = new ComboListField(label, state->entries, false, true, state->holder);
    line->addWidget(state->field);
    state->lastShown = Json();
    connect(state->field, &ComboListField::enabledChanged, this,
            [setPath, enablePath](bool on) { setPath(enablePath, on); });
    connect(state->field, &ComboListField::changed, this,
            [setPath, dataPath](const QStringList& values) { setPath(dataPath, menuNodeJsonList(values)); });
    connect(state->field, &ComboListField::revertRequested, this, [this, enablePath, dataPath] {
      // Both paths of this kind only; the other kinds stay as they are.
      Json modifier = menuNodeValueAt(current(), "modifier");
      modifier = menuNodeWithPath(modifier, {enablePath[1], enablePath[2]}, getIn(original(), enablePath));
      modifier = menuNodeWithPath(modifier, {dataPath[1], dataPath[2]}, getIn(original(), dataPath));
      // Both paths go back in one replacement, so the session sees a single change.
      replaceEntry("modifier", modifier);
    });
  };
  onRefresh([this, state, build, enablePath, dataPath] {
    // The choices come from the menu itself, so they are gathered on each refresh; the field is
    // rebuilt only when they differ.
    auto entries = buildModifierGroupItems(menu_.data(), languageCode());
    if (!state->field || !menuNodeSameEntries(entries, state->entries)) {
      state->entries = std::move(entries);
      build();
    }
    const Json shown{getIn(current(), enablePath), getIn(current(), dataPath), getIn(original(), enablePath),
                     getIn(original(), dataPath)};
    // Redraws happen on each keystroke elsewhere in the pane, so an unchanged list is left alone.
    if (shown == state->lastShown) return;
    state->lastShown = shown;
    const Json savedEnable = getIn(original(), enablePath);
    const Json nowEnable = getIn(current(), enablePath);
    // A missing switch shows as off, but a missing saved switch is passed as no value, which keeps
    // "nothing saved" apart from "saved as off".
    state->field->setValues(nowEnable.is_boolean() && nowEnable.get<bool>(), menuNodeList(getIn(current(), dataPath)),
                            savedEnable.is_boolean() ? std::optional<bool>(savedEnable.get<bool>()) : std::nullopt,
                            menuNodeList(getIn(original(), dataPath)));
    menuNodeNarrowCombos(state->field);
  });
  addRow("modifier." + kind, state->holder);
  return state->holder;
}

// Works like modifierListRow for one list under "printer", but without a switch. entriesOf is
// called on each refresh, so a renamed printer or station shows up without reopening the pane.
QWidget* MenuNodeInspector::printerListRow(const std::string& list, const QString& label,
                                           std::function<std::vector<combo_list::Entry>()> entriesOf) {
  auto state = std::make_shared<MenuNodeListHolder>();
  state->holder = new QWidget;
  auto* line = new QVBoxLayout(state->holder);
  line->setContentsMargins(0, 0, 0, 0);
  const JsonPath path{"printer", list};
  auto build = [this, state, line, label, path] {
    delete state->field;
    state->field = new ComboListField(label, state->entries, true, true, state->holder);
    line->addWidget(state->field);
    state->lastShown = Json();
    connect(state->field, &ComboListField::changed, this, [this, path](const QStringList& values) {
      replaceEntry("printer",
                   menuNodeWithPath(menuNodeValueAt(current(), "printer"), {path[1]}, menuNodeJsonList(values)));
    });
    connect(state->field, &ComboListField::revertRequested, this, [this, path] { revertNested(path); });
  };
  onRefresh([this, state, build, path, entriesOf] {
    auto entries = entriesOf();
    if (!state->field || !menuNodeSameEntries(entries, state->entries)) {
      state->entries = std::move(entries);
      build();
    }
    const Json shown{getIn(current(), path), getIn(original(), path)};
    if (shown == state->lastShown) return;
    state->lastShown = shown;
    state->field->setValues(true, menuNodeList(getIn(current(), path)), std::nullopt,
                            menuNodeList(getIn(original(), path)));
    menuNodeNarrowCombos(state->field);
  });
  addRow("printer." + list, state->holder);
  return state->holder;
}

QWidget* MenuNodeInspector::scheduleRow() {
  // The editor fits its rows to the pane's width (a day's times go under its name when
  // narrow), so it needs no scroller of its own.
  auto* editor = new ScheduleEditor(Json(), Json());
  const auto& t = deps().texts;
  QStringList days;
  // The names are handed over as a plain list, so their order alone ties each to its day; Sunday
  // comes first.
  for (const char* day : {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
    days << t.text(QString::fromLatin1(day));
  editor->setWords(days, t.text(QStringLiteral("label_start")), t.text(QStringLiteral("label_end")));
  schedule_ = editor;
  editor->setObjectName(QStringLiteral("scheduleEditor"));
  connect(editor, &ScheduleEditor::changed, this, [this](const Json& schedule) {
    // Writes the schedule back inside "options" and keeps the other options stored there.
    replaceEntry("options", menuNodeWithPath(menuNodeValueAt(current(), "options"), {"schedule"}, schedule));
  });
  onRefresh([this, editor] {
    // The editor gets the current and the saved schedule on each refresh, with no check for
    // unchanged values on this side.
    editor->setParameters(getIn(current(), {"options", "schedule"}), getIn(original(), {"options", "schedule"}));
  });
  addRow("options.schedule", editor);
  return editor;
}

}  // namespace kestrio::menu_edit
