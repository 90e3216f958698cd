/*
 * Builds the admin page that edits the menu document's settings map, and moves the menu and
 * modifier trees to and from an Excel workbook. The row builders add a closure to refreshers_, and
 * _markDirtyAndNotify runs them so that the rows follow current() and original() of the base
 * class. A user's edit becomes a one-key patch, reaches the session's working copy through
 * onDraftChanged, and is stored when onPersist saves the session. Rows have to exist before
 * hydrate() runs, because onAfterHydrate fills the number boxes from the loaded map. Coroutines
 * here hold a QPointer to the page and test it after a wait, since the page can be closed
 * meanwhile.
 */
#include "app/apps/admin/menu_settings_edit/menu_settings_edit_sub.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/apps/admin/menu_settings_edit/excel_menu_parser.h"
#include "app/platform/file_dialogs.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/menu_session.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/inspector/inspector_page_scaffold.h"
#include "app/widgets/inspector/utils.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The workbook's trees, or why it could not be read.
struct WorkbookParse {
  // An object whose "menu" and "modifier" entries _onImport puts into the session; null when error
  // is set.
  Json trees;
  // Empty means the parse succeeded; _onImport decides by this text alone.
  QString error;
};

// Runs the parser on a pool thread and resumes the caller with the result. The bytes are moved
// into the worker's closure, so nothing is shared with the page, which may be gone before the
// parse ends.
QCoro::Task<WorkbookParse> parseWorkbookOffThread(QByteArray bytes) {
  QFuture<WorkbookParse> future = QtConcurrent::run([bytes = std::move(bytes)] {
    try {
      return WorkbookParse{ExcelMenuParser::parse(bytes), {}};
    } catch (const std::exception& e) {
      // The exception is turned into text here, so the caller reads one result instead of also
      // having to catch at its co_await.
      return WorkbookParse{Json(), QString::fromUtf8(e.what())};
    }
  });
  co_return co_await future;
}

// Gives a copy of the entry, or JSON null when map is not an object or lacks the key. A missing
// key and a stored null therefore compare equal in the rows' dirty marks.
Json menuSettingsAt(const Json& map, const std::string& key) {
  if (map.is_object()) {
    auto it = map.find(key);
    if (it != map.end()) return *it;
  }
  return Json();
}

// Numbers use their JSON form, so 3 becomes "3" and 2.5 becomes "2.5". Null, booleans, arrays and
// objects give an empty text.
QString menuSettingsText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(value.dump());
  return {};
}

// Keeps the order and length of the array: ["grill", 7, null] becomes "grill", "7" and an empty
// text. A value that is not an array counts as an empty list.
QStringList menuSettingsList(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& v : value) out << menuSettingsText(v);
  return out;
}

// Replaces a missing or malformed tree with an empty object, so the exporter is handed an object
// in either case.
Json menuSettingsTree(const Json& tree) { return tree.is_object() ? tree : Json::object(); }

// The comparison depends on order: the same choices in another order count as different and make
// listRow build its field again.
bool menuSettingsSameEntries(const std::vector<combo_list::Entry>& a, const std::vector<combo_list::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].value != b[i].value || a[i].label != b[i].label || a[i].enabled != b[i].enabled) return false;
  return true;
}

}  // namespace

// Every key here also has a _num row in the constructor, and the two must be kept in step.
// onAfterHydrate walks only this table, and the row's own refresher sets no text, so a number row
// without an entry here would not have its box filled on load.
const std::vector<std::pair<const char*, long long>>& MenuSettingsEditSub::integerDefaults() {
  static const std::vector<std::pair<const char*, long long>> kDefaults{{"group_col", 3},
                                                                        {"cat_col", 4},
                                                                        {"item_col", 4},
                                                                        {"mod_group_col", 3},
                                                                        {"mod_action_col", 5},
                                                                        {"mod_item_col", 5},
                                                                        {"mod_item_height", 50},
                                                                        {"cat_row", 3},
                                                                        {"item_row", 10},
                                                                        {"mod_group_row", 5},
                                                                        {"group_font_size", 20},
                                                                        {"category_font_size", 20},
                                                                        {"item_font_size", 20},
                                                                        {"mod_group_font_size", 20},
                                                                        {"mod_action_font_size", 20},
                                                                        {"mod_item_font_size", 20},
                                                                        {"price_font_size", 12}};
  return kDefaults;
}

// Builds the widgets first, then connects the signals, and starts loading last. The session is
// kept as a QPointer, so the page notices when it is destroyed.
MenuSettingsEditSub::MenuSettingsEditSub(AdminPageContext context, MenuSession& menu, Deps deps, QWidget* parent)
    : InspectorBase(parent), context_(std::move(context)), session_(&menu), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("menuSettingsEditSub"));
  const l10n::AppLocalizations t =
      context_.shell ? context_.shell->localizations() : l10n::localizationsForCode(QStringLiteral("en"));
  // Refers to the local t, so tx, and body which holds a copy of it, can be called only while this
  // constructor is running.
  auto tx = [&t](const char* key) { return t.text(QString::fromLatin1(key)); };

  menuButton_ = new QToolButton;
  menuButton_->setObjectName(QStringLiteral("menuSettingsActions"));
  menuButton_->setText(QStringLiteral("⋮"));
  menuButton_->setToolTip(QStringLiteral("Import / Export"));
  menuButton_->setAutoRaise(true);
  ui::setRole(menuButton_, "icon");
  // Hides the arrow Qt draws on a button with a menu, leaving just the dots. With InstantPopup
  // below, a press opens the menu straight away.
  menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menu_ = new QMenu(menuButton_);
  const QColor ink = ui::paletteOf(this).onSurface;
  QAction* importAction =
      menu_->addAction(QIcon(tintedGlyph(iconGlyph(QStringLiteral("download")), 18, ink)), tx("giftcard_import"));
  importAction->setData(QStringLiteral("import"));
  QAction* exportAction =
      menu_->addAction(QIcon(tintedGlyph(iconGlyph(QStringLiteral("upload")), 18, ink)), tx("giftcard_export"));
  exportAction->setData(QStringLiteral("export"));
  menuButton_->setMenu(menu_);
  // Nothing waits for these coroutines, which is why _onImport and _onExport report their failures
  // themselves through say().
  connect(importAction, &QAction::triggered, this, [this] { runDetached(_onImport()); });
  connect(exportAction, &QAction::triggered, this, [this] { runDetached(_onExport()); });

  auto body = [this, tx](QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    // The second argument of a row builder is the key in the settings map and the first is only
    // its label. The two may differ: the text ticket_show_unit_price labels the key
    // ticket_show_up.
    lay->addWidget(section(
        tx("section_display"),
        {_check(tx("show_cat_code"), "show_cat_code"), _check(tx("show_item_code"), "show_item_code"),
         _check(tx("show_num_on_menu"), "show_num_on_menu"), _check(tx("ticket_show_unit_price"), "ticket_show_up"),
         _check(tx("ticket_show_code"), "ticket_show_code")}));
    lay->addWidget(section(tx("section_layout"),
                           {_num(tx("group_col"), "group_col"), _num(tx("cat_col"), "cat_col"),
                            _num(tx("item_col"), "item_col"), _num(tx("mod_group_col"), "mod_group_col"),
                            _num(tx("mod_action_col"), "mod_action_col"), _num(tx("mod_item_col"), "mod_item_col"),
                            _num(tx("mod_group_row"), "mod_group_row"), _num(tx("cat_row"), "cat_row"),
                            _num(tx("item_row"), "item_row"), _num(tx("mod_item_height"), "mod_item_height")}));
    lay->addWidget(section(
        tx("section_typography"),
        {_num(tx("group_font_size"), "group_font_size"), _num(tx("category_font_size"), "category_font_size"),
         _num(tx("item_font_size"), "item_font_size"), _num(tx("mod_group_font_size"), "mod_group_font_size"),
         _num(tx("mod_action_font_size"), "mod_action_font_size"), _num(tx("mod_item_font_size"), "mod_item_font_size"),
         _num(tx("price_font_size"), "price_font_size")}));
    lay->addWidget(section(tx("section_printers"),
                           {_printers(tx("open_bar_printer"), "open_bar"),
                            _printers(tx("open_food_printer"), "open_food"), _printers(tx("note_printer"), "note")}));
    const QString kds = QStringLiteral(" KDS");
    // These rows borrow the printer rows' labels with " KDS" added but write keys of their own:
    // open_bar and open_bar_kds are two separate lists.
    lay->addWidget(section(tx("list_kds_stations"), {_kdsStations(tx("open_bar_printer") + kds, "open_bar_kds"),
                                                     _kdsStations(tx("open_food_printer") + kds, "open_food_kds"),
                                                     _kdsStations(tx("note_printer") + kds, "note_kds")}));
    lay->addWidget(
        section(tx("section_ticket_options"),
                {_check(tx("combined_mod"), "combined_mod"), _check(tx("combined_mod_price"), "combined_mod_price"),
                 _check(tx("mod_show_all"), "mod_show_all"), _check(tx("mod_tabbed_layout"), "mod_tabbed_layout"),
                 _check(tx("mod_hide_qty_bar"), "mod_hide_qty_bar")}));
    return column;
  };
  FooterTexts footer;
  footer.save = tx("footer_save");
  footer.saving = tx("footer_saving");
  footer.theme = tx("btn_toggle_theme");
  footer.language = tx("btn_switch_language");
  scaffold_ = new InspectorPageScaffold(tx("menu_settings"), body, {menuButton_}, footer, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scaffold_);

  // Pushed over the menu or modifier editor: back returns there.
  back_ = new QToolButton(scaffold_->appBar());
  back_->setObjectName(QStringLiteral("backButton"));
  back_->setText(QStringLiteral("\u2190"));
  back_->setToolTip(tx("btn_back"));
  back_->setAutoRaise(true);
  ui::setRole(back_, "icon");
  // Index 0 puts the arrow ahead of whatever the scaffold already placed in its bar.
  if (auto* bar = qobject_cast<QHBoxLayout*>(scaffold_->appBar()->layout())) bar->insertWidget(0, back_);
  connect(back_, &QToolButton::clicked, this, [this] {
    // pop returning true means the step back was made. Without a pop, or when it returns false,
    // the page goes to the store's admin home instead.
    if (context_.pop && context_.pop()) return;
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });
  auto actions = adminAppBarActions(context_);
  connect(scaffold_, &InspectorPageScaffold::themeToggled, this, [actions] {
    if (actions && actions->toggleTheme) actions->toggleTheme();
  });
  connect(scaffold_, &InspectorPageScaffold::languageToggled, this, [actions] {
    if (actions && actions->toggleLocale) runDetached(actions->toggleLocale());
  });
  connect(scaffold_, &InspectorPageScaffold::saveRequested, this, [this] { runDetached(save()); });
  snacks_ = new SnackBarHost(this, 80);

  // onAfterHydrate emits rebuilt as well, so loading and later rebuilds refresh the rows by the
  // same route.
  connect(this, &InspectorBase::rebuilt, this, &MenuSettingsEditSub::_markDirtyAndNotify);
  connect(&menu, &SettingSession::changed, this, &MenuSettingsEditSub::_onExternal);
  if (context_.context) {
    // The printer and KDS documents supply the choices of the list rows, so a change in either
    // must run the refreshers again even though the settings map is unchanged.
    connect(&context_.context->documents().printers(), &SettingSession::changed, this,
            &MenuSettingsEditSub::_markDirtyAndNotify);
    connect(&context_.context->documents().kds(), &SettingSession::changed, this,
            &MenuSettingsEditSub::_markDirtyAndNotify);
  }
  // Comes after the rows and connections, because the load ends in onAfterHydrate, which looks
  // boxes up in fields_ and runs the refreshers.
  runDetached(hydrate());
}

MenuSettingsEditSub::~MenuSettingsEditSub() {
  // Cut here because QObject would drop the connection only in its own destructor, after
  // refreshers_ and the other members are gone. session_ is already null when the session was
  // destroyed first.
  if (session_) disconnect(session_, nullptr, this, nullptr);
}

// Only keys built by _num have a box; any other key gives null.
QLineEdit* MenuSettingsEditSub::field(const std::string& key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : it->second;
}

// Covers check box, number and list rows alike. For a list row this is the holder, not the
// ComboListField inside it, since that field can be replaced while the holder stays.
QWidget* MenuSettingsEditSub::row(const std::string& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second;
}

QString MenuSettingsEditSub::message() const { return snacks_->current(); }

// The row is built from the values at construction time, before the load; its refresher brings it
// up to date afterwards.
QWidget* MenuSettingsEditSub::_check(const QString& label, const std::string& key) {
  QPointer<MenuSettingsEditSub> self(this);
  CheckboxRow* row = buildCheckboxRow(
      [self](const Json& patch) {
        if (self) self->applyPatch(patch);
      },
      current(), key, label, original(), [this, key] { revertPaths({{key}}); });
  row->setObjectName(QString::fromStdString("flag_" + key));
  refreshers_.push_back([this, row, key] {
    const Json now = menuSettingsAt(current(), key);
    // Only a stored true ticks the box; a missing key, null or the number 1 shows it unticked.
    row->setValue(now.is_boolean() && now.get<bool>());
    // Compares the stored values, not the ticks: with no saved entry, a working value of false
    // still differs from null and marks the row, though both would show unticked.
    row->setDirty(now != menuSettingsAt(original(), key));
  });
  rows_[key] = row;
  return row;
}

// The box and the stored number are tied together in one direction here, from typing to the patch.
// The text is written from the map in onAfterHydrate.
QWidget* MenuSettingsEditSub::_num(const QString& label, const std::string& key) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromStdString("field_" + key));
  // Only a hint for on-screen keyboards; other characters can still be typed and are dealt with in
  // the handler below.
  edit->setInputMethodHints(Qt::ImhDigitsOnly);
  fields_[key] = edit;
  auto* row = new FieldRow(label, edit, false, 170, [this, key] { revertPaths({{key}}); });
  // textEdited fires for the user's typing but not for setText, so filling the box from the map
  // does not come back as an edit.
  connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    // Text that is not a whole number in the range of long long is stored as 0: "" and "2.5" give
    // 0, "-3" gives -3.
    applyPatch(Json{{key, ok ? v : 0LL}});
  });
  // Updates only the mark. Writing the stored number back would turn a half-typed "9x" into "0"
  // under the user's hands.
  refreshers_.push_back(
      [this, row, key] { row->setDirty(menuSettingsAt(current(), key) != menuSettingsAt(original(), key)); });
  rows_[key] = row;
  return row;
}

// Returns an empty holder; the field itself is made by the refresher on its first run. entriesOf
// is asked again on each run because the choices come from other documents that can change while
// the page is open.
QWidget* MenuSettingsEditSub::listRow(const QString& label, const std::string& key,
                                      std::function<std::vector<combo_list::Entry>()> entriesOf) {
  auto* holder = new QWidget;
  holder->setObjectName(QString::fromStdString("list_" + key));
  auto* line = new QVBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  // What the refresher last showed, kept between its runs. It is shared because the refresher
  // lives on in refreshers_ after listRow has returned.
  struct Shown {
    ComboListField* field = nullptr;
    std::vector<combo_list::Entry> entries;
    Json values;
  };
  auto shown = std::make_shared<Shown>();
  refreshers_.push_back([this, holder, line, label, key, entriesOf, shown] {
    auto entries = entriesOf();
    // An edit in the field runs this refresher from within the field's own signal. Such an edit
    // changes the values and not the choices, so this test keeps the field from being deleted
    // while it is still emitting.
    if (!shown->field || !menuSettingsSameEntries(entries, shown->entries)) {
      delete shown->field;
      shown->entries = std::move(entries);
      shown->field = new ComboListField(label, shown->entries, true, true, holder);
      line->addWidget(shown->field);
      // A null differs from whatever is compared below, so the early return cannot skip a field
      // that was just created.
      shown->values = Json();
      connect(shown->field, &ComboListField::changed, this, [this, key](const QStringList& values) {
        Json list = Json::array();
        for (const QString& v : values) list.push_back(v.toStdString());
        applyPatch(Json{{key, std::move(list)}});
      });
      connect(shown->field, &ComboListField::revertRequested, this, [this, key] { revertPaths({{key}}); });
    }
    const Json now{menuSettingsAt(current(), key), menuSettingsAt(original(), key)};
    if (now == shown->values) return;
    shown->values = now;
    shown->field->setValues(true, menuSettingsList(now[0]), std::nullopt, menuSettingsList(now[1]));
    for (auto* combo : shown->field->findChildren<QComboBox*>()) {
      // Sizes the boxes by a minimum of ten characters instead of their longest entry, so a long
      // printer name does not widen the page.
      combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      combo->setMinimumContentsLength(10);
    }
  });
  rows_[key] = holder;
  return holder;
}

// Offers the kitchen printers of the store's printer document, or no choices at all without a
// store context. The closure reads the document on each refresh, so it holds no stale copy.
QWidget* MenuSettingsEditSub::_printers(const QString& label, const std::string& key) {
  return listRow(label, key, [this] {
    std::vector<combo_list::Entry> out;
    if (!context_.context) return out;
    for (const DropdownItem& d : context_.context->documents().printers().kitchen_printer_dropdown_items())
      out.push_back({QString::fromStdString(d.value), QString::fromStdString(d.label), true});
    return out;
  });
}

// Works like _printers but takes the stations from the KDS document.
QWidget* MenuSettingsEditSub::_kdsStations(const QString& label, const std::string& key) {
  return listRow(label, key, [this] {
    std::vector<combo_list::Entry> out;
    if (!context_.context) return out;
    for (const DropdownItem& d : context_.context->documents().kds().kds_station_dropdown_items())
      out.push_back({QString::fromStdString(d.value), QString::fromStdString(d.label), true});
    return out;
  });
}

// Takes the saved map as the original and the session's working map as the current one, so edits
// made before the page was opened show as unsaved. Anything that is not an object, or a session
// that is gone, counts as an empty map.
QCoro::Task<Json> MenuSettingsEditSub::loadHydrated() {
  Json original = Json::object();
  Json current = Json::object();
  if (session_) {
    const Json saved = session_->node("settings", "data");
    const Json draft = session_->getDraft("settings", "data");
    if (saved.is_object()) original = saved;
    if (draft.is_object()) current = draft;
  }
  co_return Json{{"original", std::move(original)}, {"current", std::move(current)}};
}

// Fills the number boxes and adds the defaults that are missing from the working map. With only
// cat_col stored as 6, that box shows 6, while group_col shows 3 and gets 3 in the draft. The
// saved map still lacks it, so the page counts as changed until it is saved.
void MenuSettingsEditSub::onAfterHydrate() {
  bool added = false;
  for (const auto& [key, fallback] : integerDefaults()) {
    const Json value = menuSettingsAt(current(), key);
    if (QLineEdit* f = field(key))
      ControllerBinder::setTextKeepCaret(f, menuSettingsText(value.is_null() ? Json(fallback) : value));
    // Only null or a missing key takes the default. A stored value of another kind, such as true,
    // is left as it is and its box stays empty.
    if (!value.is_null()) continue;
    // Set quietly, so that filling in many defaults is announced once after the loop and not once
    // for each key.
    setDraftEntryQuietly(key, fallback);
    added = true;
  }
  if (!added) return;
  emit rebuilt();
  // Hands the whole working map to the session, so the added defaults are in its working copy and
  // go out with the next save.
  onDraftChanged(current());
}

void MenuSettingsEditSub::onDraftChanged(const Json& patch) {
  // Only the working copy: the document is marked for sync by Save or an import.
  if (session_) session_->patchNode("settings", "data", patch);
  _markDirtyAndNotify();
}

// An empty optional means success and a text is the failure to show. Once the session is gone
// there is nothing to store, which also counts as success.
QCoro::Task<std::optional<QString>> MenuSettingsEditSub::onPersist() {
  QPointer<MenuSettingsEditSub> self(this);
  if (!session_) co_return std::nullopt;
  // Saves the session as a whole, not just the settings: unsaved changes to the menu trees in its
  // working copy are stored too.
  const SettingSaveResult result = co_await session_->save();
  if (!result.ok()) co_return QString::fromStdString(result.message());
  if (self) _markDirtyAndNotify();
  co_return std::nullopt;
}

// Loads the map again only while the page has no edits of its own, since a reload would replace
// what the user has typed. With edits pending, just the marks and the footer are brought up to
// date.
void MenuSettingsEditSub::_onExternal() {
  if (dirty()) {
    _markDirtyAndNotify();
    return;
  }
  runDetached(hydrate());
}

void MenuSettingsEditSub::_markDirtyAndNotify() {
  // The closures hold plain pointers to their rows, so a row has to live as long as the page.
  for (const auto& refresh : refreshers_) refresh();
  // scaffold_ stays null until the scaffold's constructor has returned, and a refresh before that
  // has no footer to update.
  if (scaffold_) scaffold_->setState(dirty(), saving());
}

void MenuSettingsEditSub::say(const QString& text) {
  const StoreSettingsSession* store = context_.context ? &context_.context->documents().store() : nullptr;
  kestrio::showSnack(*snacks_, store, text);
}

// The quotes mark literal text: unquoted, letters such as the m of "menu" and the s of "xlsx"
// would be read as minutes and seconds. 7 March 2025, 09:05:01 gives
// menu_2025_03_07_09_05_01.xlsx.
QString MenuSettingsEditSub::exportFileName(const QDateTime& at) {
  return at.toString(QStringLiteral("'menu_'yyyy'_'MM'_'dd'_'HH'_'mm'_'ss'.xlsx'"));
}

// Any other ending is kept and the suffix added after it, so menu.xls becomes menu.xls.xlsx.
QString MenuSettingsEditSub::exportPathFor(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".xlsx");
}

// Exports the working trees, so edits not yet saved are in the workbook. It is built before a path
// is asked for, and a failure there is reported without opening the chooser.
QCoro::Task<> MenuSettingsEditSub::_onExport() {
  QPointer<MenuSettingsEditSub> self(this);
  try {
    if (!session_) co_return;
    const QByteArray bytes = ExcelMenuParser::exportWorkbook(menuSettingsTree(session_->curr({"data", "menu"})),
                                                             menuSettingsTree(session_->curr({"data", "modifier"})));
    FileDialogs& files = deps_.files ? *deps_.files : systemFileDialogs();
    const QDateTime now = deps_.now ? deps_.now() : QDateTime::currentDateTime();
    const auto chosen =
        files.savePath(this, QStringLiteral("Export Menu"), exportFileName(now), {QStringLiteral("xlsx")});
    // No path means the user cancelled, which ends the export without a message. The page may also
    // have been closed while the chooser was open.
    if (!chosen || !self) co_return;
    const QString path = exportPathFor(*chosen);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error(file.errorString().toStdString());
    // write gives -1 on an error and may accept fewer bytes than asked; both count as a failed
    // export.
    if (file.write(bytes) != bytes.size()) throw std::runtime_error(file.errorString().toStdString());
    file.close();
    say(QStringLiteral("Menu exported to Excel"));
  } catch (const std::exception& e) {
    if (self) say(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()));
  }
}

// Goes through picking, parsing, asking and saving in that order, and a stop at any of the first
// three leaves the document as it was.
QCoro::Task<> MenuSettingsEditSub::_onImport() {
  // importing_ is set only while a workbook is being parsed; a second call in that time returns at
  // once.
  if (importing_) co_return;
  QPointer<MenuSettingsEditSub> self(this);
  QByteArray bytes;
  try {
    FileDialogs& files = deps_.files ? *deps_.files : systemFileDialogs();
    const auto picked =
        files.openFiles(this, QStringLiteral("Import Menu"), {QStringLiteral("xlsx"), QStringLiteral("xls")}, false);
    if (picked.empty() || !self) co_return;
    // The file was chosen but its content could not be loaded, which is told apart from a
    // cancelled chooser.
    if (!picked.front().bytes) {
      say(QStringLiteral("Could not read file"));
      co_return;
    }
    bytes = *picked.front().bytes;
  } catch (const std::exception& e) {
    if (self) say(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  // A broken file fails here, before anything is asked or changed. A large workbook takes
  // a while to unpack: off the UI thread, with the indicator up meanwhile.
  setImporting(true);
  const WorkbookParse read = co_await parseWorkbookOffThread(std::move(bytes));
  // Tested before setImporting, which touches members of the page.
  if (!self) co_return;
  setImporting(false);
  if (!read.error.isEmpty()) {
    say(QStringLiteral("Import failed: ") + read.error);
    co_return;
  }
  // Refers into read, which stays in the coroutine's frame across the waits below.
  const Json& parsed = read.trees;
  const QString title = QStringLiteral("Import Menu from Excel");
  const QString body = QStringLiteral(
      "This will replace your current menu and modifiers with data from the Excel file.\n\n"
      "Are you sure you want to continue?");
  const bool yes = deps_.confirm ? co_await deps_.confirm(this, title, body)
                                 : co_await confirmDeleteDialog(this, title, body, QStringLiteral("Cancel"),
                                                                QStringLiteral("Import"));
  // The question can stay open for long, so both the page and the session are checked again before
  // anything is written.
  if (!yes || !self || !session_) co_return;
  // The working trees as they were: a refused save puts them back, or the next Save or
  // sync push would store the import that failed.
  QPointer<MenuSession> menu = session_;
  // menu is a local copy of session_: putting the trees back after a refused save must still work
  // when the page, and session_ with it, is gone.
  const Json oldMenu = menu->curr({"data", "menu"});
  const Json oldModifier = menu->curr({"data", "modifier"});
  // Both trees are replaced before saving because save() stores the working copy. Settings edits
  // already in that copy are stored along with them.
  menu->set_curr({"data", "menu"}, parsed["menu"]);
  menu->set_curr({"data", "modifier"}, parsed["modifier"]);
  const SettingSaveResult result = co_await menu->save();
  if (!result.ok()) {
    // The page is not needed for the rollback, only the session; the page is tested separately for
    // the message.
    if (menu) {
      menu->set_curr({"data", "menu"}, oldMenu);
      menu->set_curr({"data", "modifier"}, oldModifier);
    }
    if (self) say(QStringLiteral("Import failed: ") + QString::fromStdString(result.message()));
    co_return;
  }
  if (!self) co_return;
  _markDirtyAndNotify();
  say(QStringLiteral("Menu imported from Excel"));
}

// Switches the indicator and the menu button together with importing_. The bar is made on first
// use, so importProgress() is null until an import has reached the parse.
void MenuSettingsEditSub::setImporting(bool importing) {
  importing_ = importing;
  if (!importProgress_) {
    importProgress_ = new QProgressBar(this);
    importProgress_->setObjectName(QStringLiteral("menuImportProgress"));
    importProgress_->setRange(0, 0);  // busy: the parse has no steps to count
    importProgress_->setTextVisible(false);
  }
  // The bar is in no layout, so it is centred by hand on each call: a page 1280 wide puts its left
  // edge at 520.
  importProgress_->setGeometry((width() - 240) / 2, 8, 240, 12);
  importProgress_->setVisible(importing);
  // The bar shares its parent with the scaffold, which would otherwise be able to cover it.
  if (importing) importProgress_->raise();
  menuButton_->setEnabled(!importing);
}

// Uses the default Deps, so the system's dialogs and clock apply. The page has no parent here;
// whoever places it takes it over.
QWidget* buildMenuSettingsEditSub(const AdminPageContext& context) {
  if (!context.context) return nullptr;
  return new MenuSettingsEditSub(context, context.context->documents().menu());
}

}  // namespace kestrio
