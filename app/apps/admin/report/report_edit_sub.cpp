/*
 * Shows the report settings page with its one switch, which leaves the tip out of the reports, and
 * saves it on request. The page keeps the stored document, an edited copy and a dirty flag;
 * changing the switch touches only the last two, and Save writes the value through the report
 * session. Only a successful write updates the stored copy and marks the document for the sync
 * push. Every state change ends in redraw(), which sets the widgets from the fields.
 */
#include "app/apps/admin/report/report_edit_sub.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_providers.h"
#include "app/utils/map_path.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr const char* kReportExcludeTipKey = "exclude_tip";

// Writes the single key and reports the result. The session is held by pointer across the
// suspension, so it must outlive the write.
QCoro::Task<SettingSaveResult> reportPageWrite(ReportSettingsSession* report, bool value) {
  // A named path: g++ 12 cannot keep a braced list of literals across the suspension.
  JsonPath path{"data", kReportExcludeTipKey};
  co_return co_await report->set_curr_and_save(std::move(path), Json(value));
}

}  // namespace

// The report session is kept by reference and must outlive the page.
ReportSettingsPage::ReportSettingsPage(AdminPageContext context, ReportSettingsSession& report,
                                       SettingsSyncService* sync, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), report_(report) {
  setObjectName(QStringLiteral("reportSettingsPage"));
  auto go = context_.go;
  const QString home = adminHomeLocation(context_.storeId);
  const l10n::AppLocalizations texts = context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
  frame_ = buildAdminCardFrame(
      this, context_, texts.text(QStringLiteral("report_settings_title")), 800,
      [go, home] {
        if (go) go(home);
      },
      /*toggles=*/true);

  // No sync button here: the status is kept so a save marks the document for the push.
  sync_ = new SettingsSyncMixin(this, "report", texts, {});
  sync_->initSync(sync);

  AdminCard card = adminCard({}, this);
  card.frame->setObjectName(QStringLiteral("dailyDashboardCard"));
  QLabel* heading = adminLabel(texts.text(QStringLiteral("daily_dashboard")), "title", card.frame);
  card.column->addWidget(heading);
  card.column->addWidget(adminDivider(card.frame));
  card.column->addWidget(_toggleRow(texts.text(QStringLiteral("report_exclude_tip")),
                                    texts.text(QStringLiteral("report_exclude_tip_desc")), card.frame));
  frame_.column->addWidget(card.frame);
  frame_.column->addStretch(1);

  // Has to come last: it ends in redraw(), which uses the switch and buttons that _toggleRow()
  // created.
  _hydrate_from_cache();
}

// Besides building the row it sets switch_, revert_ and save_, so it serves one row per page; a
// second call would point them at the new row.
QWidget* ReportSettingsPage::_toggleRow(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = adminLabel(title, "strong", row);
  QLabel* hint = adminLabel(subtitle, "caption", row);
  hint->setWordWrap(true);
  texts->addWidget(name);
  texts->addWidget(hint);
  line->addLayout(texts, 1);
  const l10n::AppLocalizations words = context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
  revert_ = new QPushButton(QStringLiteral("\u21BA ") + words.text(QStringLiteral("report_revert")), row);
  revert_->setObjectName(QStringLiteral("reportRevert"));
  ui::setRole(revert_, "text");
  save_ = new QPushButton(QStringLiteral("\U0001F4BE ") + words.text(QStringLiteral("save")), row);
  save_->setObjectName(QStringLiteral("reportSave"));
  ui::setRole(save_, "tonal");
  switch_ = new QCheckBox(row);
  switch_->setObjectName(QStringLiteral("excludeTipSwitch"));
  switch_->setAccessibleName(title);
  line->addWidget(revert_);
  line->addWidget(save_);
  line->addWidget(switch_);
  // clicked fires only for the user, whereas toggled would also fire when redraw() sets the switch
  // and would run the dirty check again.
  connect(switch_, &QCheckBox::clicked, this, &ReportSettingsPage::_mark_dirty);
  connect(revert_, &QPushButton::clicked, this, &ReportSettingsPage::_revert);
  connect(save_, &QPushButton::clicked, this, [this] { runDetached(_save()); });
  return row;
}

// Reads a key with a type check. Null or the wrong type gives the fallback, so "true" stored as
// text reads as false here. Two cases are more lenient: a wanted float accepts any number, and a
// wanted string gets other values as their JSON text, 5 becoming "5".
Json ReportSettingsPage::_get(Json::value_t wanted, const Json& data, const std::string& key, Json fallback) {
  const Json& value = getIn(data, {key});
  if (value.is_null()) return fallback;
  const bool sameKind = value.type() == wanted || (wanted == Json::value_t::number_float && value.is_number()) ||
                        (wanted == Json::value_t::number_integer && value.is_number_integer());
  if (sameKind) return value;
  if (wanted == Json::value_t::string) return Json(value.is_string() ? value.get<std::string>() : value.dump());
  return fallback;
}

// Starts again from the session's data and drops unsaved edits. Data that is not an object counts
// as empty, which leaves the switch off.
void ReportSettingsPage::_hydrate_from_cache() {
  const Json& data = report_.curr({"data"});
  stored_ = data.is_object() ? data : Json::object();
  edited_ = stored_;
  excludeTip_ = _get(Json::value_t::boolean, stored_, kReportExcludeTipKey, Json(false)).get<bool>();
  dirty_.clear();
  redraw();
}

// Uses find, so asking about an unknown key does not add an entry.
bool ReportSettingsPage::isDirty(const std::string& key) const {
  auto it = dirty_.find(key);
  return it != dirty_.end() && it->second;
}

void ReportSettingsPage::_mark_dirty(bool value) {
  excludeTip_ = value;
  edited_[kReportExcludeTipKey] = value;
  const Json& stored = getIn(stored_, {kReportExcludeTipKey});
  // Dirty means different from the stored value, with a missing value counting as off. Switching
  // on and off again from an empty document therefore ends clean, and the buttons disappear.
  dirty_[kReportExcludeTipKey] = value != (stored.is_boolean() && stored.get<bool>());
  redraw();
}

QCoro::Task<> ReportSettingsPage::_save() {
  // A second click during a running save does nothing.
  if (saving_) co_return;
  QPointer<ReportSettingsPage> self(this);
  const Json& edited = getIn(edited_, {kReportExcludeTipKey});
  // Copied before the suspension, so the value written and the one recorded afterwards are the
  // same.
  const bool value = edited.is_boolean() && edited.get<bool>();
  saving_ = true;
  redraw();
  const SettingSaveResult result = co_await reportPageWrite(&report_, value);
  // The page can be closed during the write; from here on no member may be touched unless it still
  // exists.
  if (!self) co_return;
  saving_ = false;
  if (!result.ok()) {
    // Still dirty: the switch keeps the edit and Save stays offered.
    if (frame_.snacks)
      showAdminSnack(*frame_.snacks, QStringLiteral("Save failed: ") + QString::fromStdString(result.message()));
    redraw();
    co_return;
  }
  // The saved value becomes the new baseline for the dirty check and for Revert.
  stored_[kReportExcludeTipKey] = value;
  dirty_[kReportExcludeTipKey] = false;
  sync_->markDirtyAndNotify();
  redraw();
}

void ReportSettingsPage::_revert() {
  // The edited copy keeps the undone value; the next switch change overwrites it.
  const Json& stored = getIn(stored_, {kReportExcludeTipKey});
  excludeTip_ = stored.is_boolean() && stored.get<bool>();
  dirty_[kReportExcludeTipKey] = false;
  redraw();
}

// Revert and Save are offered only for an unsaved edit, and Save is greyed out while a write is
// running.
void ReportSettingsPage::redraw() {
  switch_->setChecked(excludeTip_);
  const bool dirty = isDirty(kReportExcludeTipKey);
  revert_->setVisible(dirty);
  save_->setVisible(dirty);
  save_->setEnabled(!saving_);
}

// Returns null when the shell, the providers or the report session is missing. The page is created
// without a parent, so the caller has to take it over.
QWidget* buildReportSettingsPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  auto* report = context.providers->read<ReportSettingsSession>();
  if (!report) return nullptr;
  return new ReportSettingsPage(context, *report, context.providers->read<SettingsSyncService>());
}

}  // namespace kestrio
