/*
 * Frames the admin pages that save their own keys with a button, and builds the cards and switch
 * lines they are made of. The constructor takes the bar, snack host and sync from
 * buildAdminPageChrome. A page then calls addScrollBody, fills the returned column, and ends with
 * addSaveBar. The button's callback is expected to reach saveKeys, which merges the keys, writes
 * the document, marks it for sync and reports the outcome through snack.
 */
#include "app/apps/admin/common/options_page_frame.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/admin/common/typed_setting.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/setting_session.h"
#include "app/state/store/snack.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

OptionsPageFrame::OptionsPageFrame(AdminPageDeps deps, std::string documentKey, const QString& title, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The other methods use both pointers without testing them, so a page lacking either is refused
  // at once.
  if (!deps_.shell || !deps_.document) throw std::logic_error("options page built without its store document");
  QPointer<OptionsPageFrame> self(this);
  const AdminPageChrome chrome =
      buildAdminPageChrome(this, deps_, std::move(documentKey), title, [self](const QString& message) {
        if (self) self->snack(message);
      });
  column_ = chrome.column;
  bar_ = chrome.bar;
  snacks_ = chrome.snacks;
  sync_ = chrome.sync;
  syncButton_ = chrome.syncButton;
}

const l10n::AppLocalizations& OptionsPageFrame::texts() const { return deps_.shell->localizations(); }

OptionsPageFrame::~OptionsPageFrame() = default;

QCoro::Task<bool> OptionsPageFrame::saveKeys(Json keys, QString savedText) {
  // A second call during a write returns false with no message, so false does not by itself mean
  // that a write failed.
  if (saving_) co_return false;
  QPointer<OptionsPageFrame> self(this);
  saving_ = true;
  Json data = admin::dataCopy(deps_.document->curr({"data"}));
  // Each key replaces the whole value under it, with no deeper merge: data {"a":1,"b":2} with keys
  // {"b":3} becomes {"a":1,"b":3}.
  for (auto& [key, value] : keys.items()) data[key] = value;
  JsonPath path{"data"};
  const SettingSaveResult saved = co_await deps_.document->set_curr_and_save(std::move(path), std::move(data));
  // The page may be gone after the wait; the flag, the sync object and the snack below are all
  // reached through it.
  if (!self) co_return saved.ok();
  saving_ = false;
  // The document is marked for sync either way (the edits stay in it); the button shows so.
  sync_->markDirtyAndNotify();
  if (!saved.ok()) {
    // The reason takes the place of "{}" in the translated text: "Failed: {}" with the reason
    // "disk full" reads "Failed: disk full".
    snack(texts()
              .text(QStringLiteral("user_save_failed"))
              .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())),
          ui::paletteFor(deps_.shell->themeData()).error);
    co_return false;
  }
  snack(savedText, std::nullopt, 4000);
  co_return true;
}

void OptionsPageFrame::snack(const QString& message, std::optional<QColor> background, int durationMs) {
  lastSnack_ = message;
  lastSnackColour_ = background;
  SnackOptions options;
  options.background = background;
  // Zero or less keeps the default of SnackOptions, and a positive value such as the 4000 of a
  // finished save replaces it.
  if (durationMs > 0) options.durationMs = durationMs;
  showSnack(*snacks_, deps_.storeSettings, message, options);
}

// The scroll area takes the column's spare height, and a save bar added afterwards stays below it,
// outside the scrolling part.
QVBoxLayout* OptionsPageFrame::addScrollBody() {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(20, 16, 20, 16);
  scroll->setWidget(content);
  column_->addWidget(scroll, 1);
  return body;
}

void OptionsPageFrame::addSaveBar(QVBoxLayout* body, std::function<void()> save) {
  // The stretch holds the cards at the top of a tall page, so add every card to the body before
  // calling addSaveBar.
  body->addStretch(1);
  QPushButton* button = makeSaveButton(this);
  connect(button, &QPushButton::clicked, this, [save] {
    if (save) save();
  });
  column_->addWidget(makeSaveBar(button));
}

QPushButton* OptionsPageFrame::makeSaveButton(QWidget* parent) {
  auto* save = new QPushButton(QStringLiteral("💾  ") + texts().text(QStringLiteral("save_settings")), parent);
  save->setObjectName(QStringLiteral("saveSettings"));
  ui::setRole(save, "filled");
  save->setFixedSize(200, 48);
  return save;
}

QWidget* OptionsPageFrame::makeSaveBar(QPushButton* save) {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("saveBar"));
  ui::setRole(bar, "footer");
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(20, 12, 20, 12);
  line->addStretch(1);
  // The button was made with another parent; from here on it belongs to the bar and is deleted
  // with it.
  save->setParent(bar);
  line->addWidget(save);
  return bar;
}

namespace admin {

// The card is added to into straight away, so cards appear in the order of the calls; the caller
// adds the body below the header.
QVBoxLayout* optionsCard(QWidget* parent, QVBoxLayout* into, const QString& icon, const QString& title,
                         const char* objectName) {
  auto* card = new QFrame(parent);
  card->setObjectName(QString::fromLatin1(objectName));
  ui::setRole(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(ui::metrics::gap);
  auto* header = new QHBoxLayout;
  auto* glyph = new QLabel(icon, card);
  ui::setRole(glyph, "accent");
  header->addWidget(glyph);
  auto* heading = new QLabel(title, card);
  ui::setRole(heading, "heading");
  header->addWidget(heading, 1);
  column->addLayout(header);
  into->addWidget(card);
  return column;
}

// Returns the bare checkbox, leaving its state and signals to the caller.
QCheckBox* optionsSwitch(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& subtitle,
                         const char* objectName) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* heading = new QLabel(title, row);
  ui::setRole(heading, "strong");
  texts->addWidget(heading);
  if (!subtitle.isEmpty()) {
    auto* under = new QLabel(subtitle, row);
    // An objectName of "sound" names the line under the title "soundSubtitle", so both can be
    // found separately.
    under->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Subtitle"));
    under->setWordWrap(true);
    ui::setRole(under, "caption");
    texts->addWidget(under);
  }
  line->addLayout(texts, 1);
  auto* toggle = new QCheckBox(row);
  toggle->setObjectName(QString::fromLatin1(objectName));
  // The checkbox has no text of its own, as the title is a separate label, so assistive tools get
  // the title from here.
  toggle->setAccessibleName(title);
  line->addWidget(toggle);
  into->addWidget(row);
  return toggle;
}

QWidget* optionsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  ui::setRole(line, "divider");
  line->setFixedHeight(1);
  return line;
}

}  // namespace admin
}  // namespace kestrio
