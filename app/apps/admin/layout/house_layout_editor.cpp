/*
 * Builds the floor-plan page and keeps its widgets in step with the layout state and the document
 * beneath it. The state's change callback and the document's changed signal both end in refresh(),
 * which derives the title, save button, canvas and panel anew. Saving runs as a detached coroutine
 * that can outlive the page, so it checks a guarded pointer before touching a member again. The
 * save button follows the document's dirty flag together with saving_, which marks a write in
 * progress.
 */
#include "app/apps/admin/layout/house_layout_editor.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/layout/house_layout_canvas.h"
#include "app/apps/admin/layout/house_layout_inspector.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/house_settings_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

HouseLayoutEditor::HouseLayoutEditor(AdminPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), state_(*deps_.document) {
  if (!deps_.shell || !deps_.document) throw std::logic_error("floor plan editor built without its store document");
  setObjectName(QStringLiteral("houseLayoutEditor"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const ThemeData& theme = deps_.shell->themeData();
  bar_ = new AppBar(deps_.shell->localizations().text(QStringLiteral("layout_house_title")),
                    theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, &HouseLayoutEditor::goBack);
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  // snack() dereferences snacks_, so the host has to exist before the two message callbacks below
  // are handed out.
  snacks_ = new SnackBarHost(this);
  QPointer<HouseLayoutEditor> self(this);
  // An action set that already has a message handler keeps it. The handler stored here can outlive
  // the page, so it holds a QPointer and drops the message once the editor is gone.
  if (deps_.actions && !deps_.actions->snack) {
    deps_.actions->snack = [self](const QString& text, int) {
      if (self) self->snack(text);
    };
  }
  sync_ = new SettingsSyncMixin(this, "house", deps_.shell->localizations(), [self](const QString& message) {
    if (self) self->snack(message);
  });
  sync_->initSync(deps_.sync);
  const QColor foreground = theme.appBarForeground();
  if (deps_.sync) {
    syncButton_ = sync_->buildSyncButton(bar_, foreground);
    bar_->addAction(syncButton_);
  }
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  bar_->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));
  save_ = new QToolButton(bar_);
  save_->setObjectName(QStringLiteral("saveLayout"));
  save_->setText(iconGlyph(QStringLiteral("save")));
  save_->setToolTip(QStringLiteral("Save layout"));
  save_->setAutoRaise(true);
  // The button becomes the effect's owner, so saveFade_ is valid only as long as save_ is.
  saveFade_ = new QGraphicsOpacityEffect(save_);
  save_->setGraphicsEffect(saveFade_);
  connect(save_, &QToolButton::clicked, this, [this] { runDetached(save()); });
  bar_->addAction(save_);

  auto* body = new QWidget(this);
  body_ = new QHBoxLayout(body);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  canvas_ = new HouseCanvas(state_, body);
  body_->addWidget(canvas_, 1);
  auto* divider = new QFrame(body);
  ui::setRole(divider, "vdivider");
  body_->addWidget(divider);
  panel_ = new HouseInspectorPanel(state_, deps_.shell->localizations(), body);
  body_->addWidget(panel_);
  column->addWidget(body, 1);

  // Connected last, because refresh() uses the bar, button, canvas and panel without null checks.
  // The direct call sets the first title and button state.
  state_.setOnStateChanged([this] { refresh(); });
  connect(deps_.document, &SettingSession::changed, this, &HouseLayoutEditor::refresh);
  refresh();
}

// state_ is destroyed after this body, so its callback is cleared first and cannot call refresh()
// on an editor that is being torn down.
HouseLayoutEditor::~HouseLayoutEditor() { state_.setOnStateChanged({}); }

void HouseLayoutEditor::refresh() {
  const bool house = state_.viewMode() == HouseViewMode::house;
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  bar_->setTitle(texts.text(house ? QStringLiteral("layout_house_title") : QStringLiteral("layout_room_title")));
  // Both parts are needed: the document may report a change while a save is running, and saving_
  // then keeps the button disabled.
  save_->setEnabled(deps_.document->dirty() && !saving_);
  // The glyph keeps its colours when disabled, so the button fades instead.
  saveFade_->setOpacity(save_->isEnabled() ? 1.0 : 0.38);
  if (state_.viewMode() != canvasMode_) {
    canvasMode_ = state_.viewMode();
    FloorCanvas* old = canvas_;
    // The cast gives both branches one type. The canvas is made without a parent and gets one from
    // the layout when it takes the old canvas's place.
    canvas_ = house ? static_cast<FloorCanvas*>(new HouseCanvas(state_)) : new RoomCanvas(state_);
    body_->replaceWidget(old, canvas_);
    // A double tap on the old canvas may have asked for the switch: it goes afterwards.
    old->hide();
    old->deleteLater();
  } else {
    canvas_->refresh();
  }
  panel_->refresh();
}

void HouseLayoutEditor::goBack() {
  if (state_.viewMode() == HouseViewMode::room) {
    state_._select_house();
    return;
  }
  if (deps_.back) deps_.back();
}

QCoro::Task<> HouseLayoutEditor::save() {
  // A second call during a running save returns at once. The flag is set before the first
  // suspension, so no other click can get past this test.
  if (saving_) co_return;
  saving_ = true;
  save_->setEnabled(false);
  saveFade_->setOpacity(0.38);
  QPointer<HouseLayoutEditor> self(this);
  SettingSession* document = deps_.document;
  const SettingSaveResult result = co_await document->save();
  // The page may have been closed during the wait; no member may be used then, and the outcome
  // goes unreported.
  if (!self) co_return;
  saving_ = false;
  if (result.ok()) {
    sync_->markDirtyAndNotify();
    snack(QStringLiteral("House layout saved"));
  } else {
    // The document is still changed, so the button stays enabled for another try.
    snack(QStringLiteral("Save failed: %1").arg(QString::fromStdString(result.message())));
  }
  // Has to follow the reset of saving_, otherwise the button would stay disabled even after a
  // failed save.
  refresh();
}

void HouseLayoutEditor::snack(const QString& message) {
  lastSnack_ = message;
  showSnack(*snacks_, deps_.storeSettings, message);
}

// Gives null before an editor is made when the shell, the providers or the house session is
// missing. The new editor has no parent, so the caller has to take ownership.
QWidget* buildHouseLayoutEditor(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<HouseSettingsSession>();
  if (!document) return nullptr;
  return new HouseLayoutEditor(adminPageDeps(context, document));
}

}  // namespace kestrio
