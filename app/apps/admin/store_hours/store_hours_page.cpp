/*
 * Edits the week's opening hours on a working copy taken once from the store document and written
 * back only by Save. A change to a day or period goes into that copy and then rebuilds the day
 * cards from it, so the widgets hold no state of their own and their indexes match the lists.
 * Malformed or missing hours are read leniently, with 09:00 to 17:00 as the fallback. Save tells
 * the person the outcome and marks the sync dirty after a successful write.
 */
#include "app/apps/admin/store_hours/store_hours_page.h"

#include "app/apps/admin/common/admin_save.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_providers.h"
#include "app/state/store_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/schedule_editor.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// One spelling serves three uses: the key in the stored hours, the text key of the card's title
// and a part of the widgets' object names. The order is the order of the cards.
const char* const kStoreHoursDays[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

namespace {

Json storeHoursDefaultSlot() { return Json{{"open", "09:00"}, {"close", "17:00"}}; }

// Gives the fallback when the period is not an object or the key is missing or not a string, so a
// damaged period still shows a time.
QString storeHoursSlotText(const Json& slot, const char* key, const char* fallback) {
  if (slot.is_object()) {
    auto it = slot.find(key);
    if (it != slot.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
  }
  return QString::fromLatin1(fallback);
}

// The day's periods as a new list; anything but a list reads as none.
Json storeHoursSlots(const Json& entry) {
  if (!entry.is_object()) return Json::array();
  auto it = entry.find("slots");
  return it != entry.end() && it->is_array() ? *it : Json::array();
}

// A day counts as open unless "enabled" is exactly false. A missing entry, a missing flag or a
// flag of another type, such as the number 0, reads as open.
bool storeHoursEnabled(const Json& entry) {
  if (!entry.is_object()) return true;
  auto it = entry.find("enabled");
  return it == entry.end() || !it->is_boolean() || it->get<bool>();
}

// Takes the hours by value, so the coroutine owns its copy while it waits and an edit made during
// the save cannot change what is written. The document is a plain pointer and must outlive the
// write.
QCoro::Task<SettingSaveResult> storeHoursWrite(SettingSession* document, Json hours) {
  JsonPath path{"data", "hours"};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(hours));
}

}  // namespace

// Reads the two parts separately, each with its own fallback: "14" gives 14:00, "14:xx" gives
// 14:00 and "x:30" gives 09:30. Spaces around a part are dropped, and anything after a second
// colon is ignored.
QTime _parseTime(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = false;
  int hour = parts.value(0).trimmed().toInt(&ok);
  if (!ok) hour = 9;
  int minute = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : 0;
  if (parts.size() < 2 || !ok) minute = 0;
  QTime time(hour, minute);
  // A part out of range (25:00) opens the picker where an unreadable one would.
  return time.isValid() ? time : QTime(9, 0);
}

// Pads both parts to two digits, so five past nine is stored as "09:05", in the same form as the
// default hours.
QString _formatTime(QTime time) {
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

Json storeHoursWorkingCopy(const Json& hours) {
  Json week = hours.is_object() ? hours : Json::object();
  // Hours with at least one key are kept as they are, and missing days are not filled in: such a
  // day shows as open with no periods. Only an empty or unreadable value gets the full default
  // week.
  if (!week.empty()) return week;
  for (const char* day : kStoreHoursDays)
    week[day] = Json{{"enabled", true}, {"slots", Json::array({storeHoursDefaultSlot()})}};
  return week;
}

StoreHoursPage::StoreHoursPage(AdminPageDeps deps, TimePicker picker, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), picker_(picker ? std::move(picker) : TimePicker(pickTimeDialog)) {
  // The shell and the document are required and checked before any widget is made. The back
  // action, the toggle actions, the sync and the picker may be missing.
  if (!deps_.shell || !deps_.document) throw std::logic_error("store hours page built without its store document");
  setObjectName(QStringLiteral("storeHoursPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const ThemeData& theme = deps_.shell->themeData();
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  bar_ = new AppBar(texts.text(QStringLiteral("store_hours")),
                    theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  // Unsaved edits go with the page.
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  snacks_ = new SnackBarHost(this);
  // The callbacks below are handed to other objects and may run after the page is gone. The
  // guarded pointer is null by then, so they do nothing.
  QPointer<StoreHoursPage> self(this);
  // A message handler that is already set is kept. Otherwise messages from the language and theme
  // buttons appear on this page.
  if (deps_.actions && !deps_.actions->snack) {
    deps_.actions->snack = [self](const QString& text, int) {
      if (self) self->snack(text);
    };
  }
  const QColor foreground = theme.appBarForeground();
  save_ = new QPushButton(QStringLiteral("\U0001F4BE ") + texts.text(QStringLiteral("save")), bar_);
  save_->setObjectName(QStringLiteral("storeHoursSave"));
  ui::setRole(save_, "text");
  save_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(ui::css(foreground)));
  bar_->addAction(save_);
  connect(save_, &QPushButton::clicked, this, &StoreHoursPage::_save);

  sync_ = new SettingsSyncMixin(this, "store", texts, [self](const QString& message) {
    if (self) self->snack(message);
  });
  sync_->initSync(deps_.sync);
  // The mixin is made even without a sync, because saving calls it unconditionally; only the
  // button depends on there being one.
  if (deps_.sync) {
    syncButton_ = sync_->buildSyncButton(bar_, foreground);
    bar_->addAction(syncButton_);
  }
  bar_->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(
      new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_, 1);

  // The document is read here and not again, so later changes to it do not reach an open page. The
  // scroll area must exist by now, since rebuild() puts the cards into it.
  hours_ = storeHoursWorkingCopy(deps_.document->curr({"data", "hours"}));
  rebuild();
}

// Adds a missing day and replaces an entry that is not an object, so callers can set keys on the
// result. It relies on the working copy being an object, which storeHoursWorkingCopy ensures.
Json& StoreHoursPage::dayEntry(const std::string& day) {
  Json& entry = hours_[day];
  if (!entry.is_object()) entry = Json::object();
  return entry;
}

void StoreHoursPage::_toggleDay(const std::string& day, bool enabled) {
  // The periods stay in the entry, so a day that is closed and opened again shows its earlier
  // times.
  dayEntry(day)["enabled"] = enabled;
  rebuild();
}

void StoreHoursPage::_addSlot(const std::string& day) {
  Json& entry = dayEntry(day);
  // The list is copied out, extended and put back, which also turns unreadable periods into a
  // proper list: such a day ends up with the one default period.
  Json periods = storeHoursSlots(entry);
  periods.push_back(storeHoursDefaultSlot());
  entry["slots"] = std::move(periods);
  rebuild();
}

void StoreHoursPage::_removeSlot(const std::string& day, int index) {
  Json& entry = dayEntry(day);
  Json periods = storeHoursSlots(entry);
  // A day keeps at least one period; closing it is the switch's job.
  if (periods.size() > 1 && index >= 0 && index < static_cast<int>(periods.size())) {
    // Later periods move up: removing index 1 of three leaves indexes 0 and 1. The rebuild below
    // gives the buttons their new indexes; the old ones would point at the wrong period.
    periods.erase(periods.begin() + index);
    entry["slots"] = std::move(periods);
  }
  rebuild();
}

void StoreHoursPage::_updateSlot(const std::string& day, int index, const std::string& key, const QString& value) {
  Json& entry = dayEntry(day);
  Json periods = storeHoursSlots(entry);
  if (index >= 0 && index < static_cast<int>(periods.size())) {
    Json& slot = periods[static_cast<std::size_t>(index)];
    // A period that is not an object is replaced and gets just the key being set. Setting "close"
    // to 14:00 then stores no "open", and the card shows 09:00 for it by fallback.
    if (!slot.is_object()) slot = Json::object();
    slot[key] = value.toStdString();
    entry["slots"] = std::move(periods);
  }
  rebuild();
}

void StoreHoursPage::pickSlotTime(const std::string& day, int index, const std::string& key) {
  // Tests for the day first, because operator[] on the working copy would add a missing day, and
  // merely opening the picker would change what gets saved.
  const Json periods = storeHoursSlots(hours_.contains(day) ? hours_[day] : Json());
  if (index < 0 || index >= static_cast<int>(periods.size())) return;
  const bool open = key == "open";
  const QString shown =
      storeHoursSlotText(periods[static_cast<std::size_t>(index)], open ? "open" : "close", open ? "09:00" : "17:00");
  // The picker starts from the time the button shows, fallback included. An empty answer means
  // that nothing was picked, and the period stays as it was.
  const std::optional<QTime> picked = picker_(this, _parseTime(shown));
  if (!picked) return;
  _updateSlot(day, index, key, _formatTime(*picked));
}

// Saves a copy of the whole week. The sync is marked dirty and success is announced only once the
// write has succeeded; a failure shows its own message and leaves the edits on the page.
void StoreHoursPage::_save() {
  whenSaved(
      storeHoursWrite(deps_.document, hours_), this, [this](const QString& failed) { snack(failed); },
      [this] {
        sync_->markDirtyAndNotify();
        snack(deps_.shell->localizations().text(QStringLiteral("store_hours_saved")));
      });
}

void StoreHoursPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Several palette events can arrive before the queued rebuild runs; the flag folds them into
  // one.
  if (event->type() != QEvent::PaletteChange || rebuildPending_) return;
  rebuildPending_ = true;
  // Queued, so the cards are not replaced while Qt is still delivering the palette change to the
  // page and its children.
  QMetaObject::invokeMethod(this, &StoreHoursPage::rebuild, Qt::QueuedConnection);
}

void StoreHoursPage::rebuild() {
  // Cleared first, so a palette change that arrives during the build can ask for another one.
  rebuildPending_ = false;
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(16, 12, 16, 16);
  list->setSpacing(10);
  for (const char* day : kStoreHoursDays) list->addWidget(buildDay(day, content));
  list->addStretch(1);
  // The clicked control may still be on the stack: the old content goes later.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // setWidget deletes a widget that is still in place at once, which is why the old content is
  // taken out beforehand. The scroll area owns the new content from here on.
  scroll_->setWidget(content);
}

// Builds one card from the working copy without changing it. The buttons capture the day and the
// period's index by value; the index holds until the next rebuild, which every edit triggers.
QWidget* StoreHoursPage::buildDay(const std::string& day, QWidget* parent) {
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  const QString name = QString::fromStdString(day);
  const Json entry = hours_.contains(day) ? hours_[day] : Json();
  const bool enabled = storeHoursEnabled(entry);
  const Json periods = storeHoursSlots(entry);

  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("day_") + name);
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(16, 10, 16, 12);
  col->setSpacing(6);

  auto* head = new QHBoxLayout;
  auto* title = new QLabel(texts.text(name), card);
  ui::setRole(title, "heading");
  head->addWidget(title);
  head->addStretch(1);
  auto* toggle = new QCheckBox(card);
  toggle->setObjectName(QStringLiteral("dayToggle_") + name);
  // Set before the signal is connected. The other way round, checking the box would call
  // _toggleDay, which rebuilds the cards, which would check the box again without end.
  toggle->setChecked(enabled);
  connect(toggle, &QCheckBox::toggled, this, [this, day](bool on) { _toggleDay(day, on); });
  head->addWidget(toggle);
  col->addLayout(head);

  // A closed day shows no periods and no add button, though its periods remain in the working copy
  // and are saved with it.
  if (!enabled) {
    auto* closed = new QLabel(texts.text(QStringLiteral("closed")), card);
    closed->setObjectName(QStringLiteral("closed_") + name);
    ui::setRole(closed, "caption");
    QFont italic = closed->font();
    italic.setItalic(true);
    closed->setFont(italic);
    col->addWidget(closed);
    return card;
  }

  // An open day without periods skips the loop and gets just the add button.
  for (int i = 0; i < static_cast<int>(periods.size()); ++i) {
    const Json& slot = periods[static_cast<std::size_t>(i)];
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // Captures by reference, which works because the helper is called only within this pass of the
    // loop. The click handler it connects lives longer and therefore holds copies.
    const auto timeField = [&](const char* key, const char* labelKey, const char* fallback) {
      auto* box = new QVBoxLayout;
      box->setSpacing(2);
      auto* label = new QLabel(texts.text(QString::fromLatin1(labelKey)), card);
      ui::setRole(label, "fieldlabel");
      box->addWidget(label);
      auto* field = new QPushButton(storeHoursSlotText(slot, key, fallback) + QStringLiteral("   \U0001F558"), card);
      // Gives names such as slot_monday_0_open, by which one button can be found among the cards.
      field->setObjectName(QStringLiteral("slot_%1_%2_%3").arg(name).arg(i).arg(QLatin1String(key)));
      field->setMinimumWidth(120);
      const std::string which = key;
      connect(field, &QPushButton::clicked, this, [this, day, i, which] { pickSlotTime(day, i, which); });
      box->addWidget(field);
      line->addLayout(box);
    };
    timeField("open", "open_time", "09:00");
    auto* dash = new QLabel(QStringLiteral("\u2014"), card);
    dash->setContentsMargins(0, 0, 0, 10);
    line->addWidget(dash, 0, Qt::AlignBottom);
    timeField("close", "close_time", "17:00");
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("removeSlot_%1_%2").arg(name).arg(i));
    remove->setText(QStringLiteral("\U0001F5D1"));
    remove->setToolTip(texts.text(QStringLiteral("remove_time_slot")));
    ui::setRole(remove, "icon");
    connect(remove, &QToolButton::clicked, this, [this, day, i] { _removeSlot(day, i); });
    remove->setContentsMargins(0, 0, 0, 4);
    line->addWidget(remove, 0, Qt::AlignBottom);
    line->addStretch(1);
    col->addLayout(line);
  }
  auto* add = new QPushButton(QStringLiteral("+  ") + texts.text(QStringLiteral("add_time_slot")), card);
  add->setObjectName(QStringLiteral("addSlot_") + name);
  // The outline colour is written into the style sheet as a fixed value, so it follows a new
  // palette only through a rebuild.
  add->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; }")
                         .arg(ui::css(ui::paletteOf(this).outline)));
  connect(add, &QPushButton::clicked, this, [this, day] { _addSlot(day); });
  auto* addLine = new QHBoxLayout;
  addLine->addWidget(add);
  addLine->addStretch(1);
  col->addLayout(addLine);
  return card;
}

void StoreHoursPage::snack(const QString& message) {
  // Kept so that the last message can still be read through lastSnack() after the bar has gone.
  lastSnack_ = message;
  showSnack(*snacks_, deps_.storeSettings, message);
}

// Answers null without a shell, providers or a store document, so the caller must check. The page
// is made without a parent, and the caller has to place it.
QWidget* buildStoreHoursPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<StoreSettingsSession>();
  if (!document) return nullptr;
  return new StoreHoursPage(adminPageDeps(context, document));
}

}  // namespace kestrio
