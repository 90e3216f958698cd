/*
 * Lets a store publish chosen settings documents under a name and passcode, and later update or
 * withdraw them. The constructor builds the form, draws it as loading and starts _loadExisting(),
 * which fills it from the store's own row. Chip clicks change selection_, and redraw() turns that
 * list and the state flags into what the widgets show. Publishing and withdrawing first ask the
 * user, then hold a busy flag around the remote call. After each wait the coroutines check that
 * the panel still exists before touching its members.
 */
#include "app/apps/admin/store_share/share_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/apps/admin/store_share/store_share_remote.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace store_share {

// The list serves twice: the constructor makes one chip per key, in this order, and
// _buildPayload() drops whatever is not in it. Adding a key therefore both offers the document and
// lets it leave the store.
const QStringList& shareableKeys() {
  static const QStringList keys{"menu",  "fees",    "workflow", "config", "kds",    "customer",
                                "house", "reasons", "store",    "users",  "report", "messaging"};
  return keys;
}

// Used when the store has no row yet and again after a withdrawal. Each key here must also be in
// shareableKeys(), or it would count as selected without having a chip or being published.
const QStringList& defaultSelection() {
  static const QStringList keys{"menu", "fees", "workflow", "config"};
  return keys;
}

}  // namespace store_share

namespace {

QString sharePanelError(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// env is moved into env_, so the body reads env_ and never the parameter.
SharePanel::SharePanel(CustomizationEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("sharePanel"));
  const l10n::AppLocalizations t = customization::texts(env_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);
  auto* spin = new QProgressBar(this);
  spin->setRange(0, 0);
  spin->setTextVisible(false);
  spin->setMaximumWidth(200);
  spinner_ = spin;
  outer->addWidget(spinner_, 0, Qt::AlignCenter);

  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* headline = new QLabel(t.text(QStringLiteral("share_headline")), body_);
  ui::setRole(headline, "title");
  column->addWidget(headline);
  auto* intro = new QLabel(t.text(QStringLiteral("share_intro")), body_);
  intro->setWordWrap(true);
  ui::setRole(intro, "caption");
  column->addWidget(intro);

  auto* nameLabel = new QLabel(t.text(QStringLiteral("share_name")), body_);
  ui::setRole(nameLabel, "fieldlabel");
  column->addWidget(nameLabel);
  name_ = new QLineEdit(body_);
  name_->setObjectName(QStringLiteral("shareName"));
  name_->setPlaceholderText(t.text(QStringLiteral("share_name_hint")));
  column->addWidget(name_);
  auto* passLabel = new QLabel(t.text(QStringLiteral("share_passcode")), body_);
  ui::setRole(passLabel, "fieldlabel");
  column->addWidget(passLabel);
  auto* passRow = new QHBoxLayout;
  passcode_ = new QLineEdit(body_);
  passcode_->setObjectName(QStringLiteral("sharePasscode"));
  passRow->addWidget(passcode_, 1);
  eye_ = new QToolButton(body_);
  eye_->setAutoRaise(true);
  // Only the flag changes here; redraw() derives both the echo mode and the icon from it, so the
  // two cannot disagree.
  connect(eye_, &QToolButton::clicked, this, [this] {
    passcodeHidden_ = !passcodeHidden_;
    redraw();
  });
  passRow->addWidget(eye_);
  column->addLayout(passRow);

  auto* include = new QLabel(t.text(QStringLiteral("share_include")), body_);
  ui::setRole(include, "strong");
  column->addWidget(include);
  auto* chipRows = new QVBoxLayout;
  QHBoxLayout* chipRow = nullptr;
  int n = 0;
  for (const QString& key : store_share::shareableKeys()) {
    // Starts a new row at every sixth chip: n is 0 for the first key and 6 for the seventh, so the
    // twelve keys fill two rows. The first key always opens a row, so chipRow is set before it is
    // used.
    if (n++ % 6 == 0) {
      chipRow = new QHBoxLayout;
      chipRow->setSpacing(6);
      chipRows->addLayout(chipRow);
    }
    auto* chip = new QPushButton(key, body_);
    chip->setObjectName(QStringLiteral("chip_") + key);
    chip->setCheckable(true);
    // toggled also fires when code changes the check state, which is why redraw() blocks the
    // chip's signals.
    connect(chip, &QPushButton::toggled, this, [this, key](bool on) { toggleKey(key, on); });
    chips_[key] = chip;
    chipRow->addWidget(chip);
  }
  // The stretch is added once the rows are full, so that it sits after the last chip and keeps the
  // chips to one side.
  for (int i = 0; i < chipRows->count(); ++i)
    if (auto* line = qobject_cast<QHBoxLayout*>(chipRows->itemAt(i)->layout())) line->addStretch();
  column->addLayout(chipRows);

  auto* buttons = new QHBoxLayout;
  withdraw_ = new QPushButton(t.text(QStringLiteral("share_withdraw")), body_);
  withdraw_->setObjectName(QStringLiteral("shareWithdraw"));
  ui::setRole(withdraw_, "dangertext");
  connect(withdraw_, &QPushButton::clicked, this, [this] { (void)_withdraw(); });
  buttons->addWidget(withdraw_);
  buttons->addStretch();
  publish_ = new QPushButton(body_);
  publish_->setObjectName(QStringLiteral("sharePublish"));
  ui::setRole(publish_, "filled");
  connect(publish_, &QPushButton::clicked, this, [this] { (void)_publish(); });
  buttons->addWidget(publish_);
  column->addLayout(buttons);

  info_ = new QWidget(body_);
  auto* infoColumn = new QVBoxLayout(info_);
  infoColumn->setContentsMargins(0, 8, 0, 0);
  auto* divider = new QFrame(info_);
  ui::setRole(divider, "divider");
  infoColumn->addWidget(divider);
  auto* infoTitle = new QLabel(t.text(QStringLiteral("share_info")), info_);
  ui::setRole(infoTitle, "strong");
  infoColumn->addWidget(infoTitle);
  storeIdLine_ = new QLabel(info_);
  storeIdLine_->setObjectName(QStringLiteral("shareStoreId"));
  // Selectable by mouse and keyboard so that the id can be copied for the other store.
  storeIdLine_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(14);
  storeIdLine_->setFont(mono);
  infoColumn->addWidget(storeIdLine_);
  auto* infoNote = new QLabel(t.text(QStringLiteral("share_info_note")), info_);
  infoNote->setStyleSheet(QStringLiteral("color:gray;"));
  infoNote->setWordWrap(true);
  infoColumn->addWidget(infoNote);
  column->addWidget(info_);
  column->addStretch();
  outer->addWidget(body_, 1);

  // Both calls come last because they need every widget. _loadExisting() runs straight away up to
  // its first wait, and with no backend it runs to its end inside this constructor.
  redraw();
  (void)_loadExisting();
}

// Gives null for a key that has no chip.
QPushButton* SharePanel::chip(const QString& key) const {
  auto it = chips_.find(key);
  return it == chips_.end() ? nullptr : it->second;
}

// A key is held at most once: switching it on twice adds nothing, and switching off a key that is
// absent is harmless. The list keeps the order in which keys were chosen.
void SharePanel::toggleKey(const QString& key, bool on) {
  if (on && !selection_.contains(key)) selection_ << key;
  if (!on) selection_.removeAll(key);
  redraw();
}

// Safe to call after any change of state, since it sets each widget from the flags and selection_
// and changes neither.
void SharePanel::redraw() {
  const l10n::AppLocalizations t = customization::texts(env_);
  spinner_->setVisible(loading_);
  body_->setVisible(!loading_);
  passcode_->setEchoMode(passcodeHidden_ ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setText(passcodeHidden_ ? QStringLiteral("👁") : QStringLiteral("🙈"));
  for (const auto& [key, chip] : chips_) {
    // Without the blocker, setChecked() would emit toggled, and toggleKey() would call redraw()
    // again from inside this loop.
    const QSignalBlocker quiet(chip);
    const bool on = selection_.contains(key);
    chip->setChecked(on);
    chip->setText(on ? QStringLiteral("✓ ") + key : key);
    ui::setRole(chip, on ? "filled" : "tonal");
    // Changing the role does not restyle a widget already drawn; removing and applying the style
    // again makes the new role show.
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
  }
  withdraw_->setVisible(published_);
  withdraw_->setEnabled(!withdrawing_);
  withdraw_->setText(t.text(withdrawing_ ? QStringLiteral("share_withdrawing") : QStringLiteral("share_withdraw")));
  publish_->setEnabled(!publishing_);
  // A running publish wins over the published state, so an update in progress reads as publishing
  // and not as update.
  publish_->setText(t.text(publishing_  ? QStringLiteral("share_publishing")
                           : published_ ? QStringLiteral("share_update")
                                        : QStringLiteral("share_publish")));
  info_->setVisible(published_);
  storeIdLine_->setText(
      customization::text(env_, QStringLiteral("share_store_id"), env_.store ? env_.store->storeId() : QString()));
}

// Ends in one of three ways: a row fills the form and marks the store as published, no row gives
// the default selection, and a failure shows a message and leaves the form unpublished with
// nothing selected. Loading ends in all three, so the form always replaces the spinner while the
// panel lives.
QCoro::Task<> SharePanel::_loadExisting() {
  QPointer<SharePanel> self(this);
  // The copy belongs to the coroutine, so it stays valid if the panel is deleted during the wait.
  const CustomizationEnv env = env_;
  std::optional<Json> row;
  QString failure;
  try {
    // Thrown inside the try so that a missing backend takes the same path as a failed request.
    if (!env.shares || !env.store) throw std::runtime_error("no backend");
    row = co_await env.shares->loadOwn(env.store->storeId());
  } catch (const std::exception& e) {
    failure = sharePanelError(e);
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    customization::plainSnack(env, customization::text(env, QStringLiteral("share_load_failed"), failure));
  } else if (row) {
    published_ = true;
    const Json& r = *row;
    // A missing field or one that is not a string reads as empty, so an odd row cannot raise a
    // type error here.
    name_->setText(r.contains("name") && r["name"].is_string() ? QString::fromStdString(r["name"].get<std::string>())
                                                               : QString());
    passcode_->setText(r.contains("passcode") && r["passcode"].is_string()
                           ? QString::fromStdString(r["passcode"].get<std::string>())
                           : QString());
    // The keys of the stored payload become the selection: one holding "menu" and "kds" selects
    // those two. If the payload is not an object, the selection stays as it was.
    if (r.contains("payload") && r["payload"].is_object()) {
      selection_.clear();
      for (auto it = r["payload"].begin(); it != r["payload"].end(); ++it)
        selection_ << QString::fromStdString(it.key());
    }
  } else {
    selection_ = store_share::defaultSelection();
  }
  loading_ = false;
  redraw();
}

// Copies the documents as they are at this moment, so later edits reach the share only through
// another publish. A selected key with no session, or whose content is not an object, is left out:
// with "menu" an object and "kds" not, the payload holds "menu" alone.
Json SharePanel::_buildPayload() const {
  Json payload = Json::object();
  if (!env_.store) return payload;
  for (const QString& key : selection_) {
    // A selection read back from an older row may name any document; the payment, printer
    // and terminal ones stay in this store.
    if (!store_share::shareableKeys().contains(key)) continue;
    const SettingSession* document = env_.store->session(key.toStdString());
    if (!document) continue;
    const Json& content = document->curr();
    if (content.is_object()) payload[key.toStdString()] = content;
  }
  return payload;
}

QCoro::Task<> SharePanel::_publish() {
  if (publishing_) co_return;
  // The trimmed values are both tested and sent, so a passcode of spaces counts as empty and " abc
  // " is published as "abc".
  const QString name = name_->text().trimmed();
  const QString passcode = passcode_->text().trimmed();
  const CustomizationEnv env = env_;
  if (name.isEmpty() || passcode.isEmpty()) {
    customization::plainSnack(env, customization::texts(env).text(QStringLiteral("share_required")));
    co_return;
  }
  if (selection_.isEmpty()) {
    customization::plainSnack(env, customization::texts(env).text(QStringLiteral("share_select_one")));
    co_return;
  }
  QPointer<SharePanel> self(this);
  // Comes after the form checks, so nobody is asked to verify for a form that would be refused. A
  // no ends here without a message and with nothing changed.
  const bool verified = co_await customization::reverify(env, this);
  if (!verified || !self) co_return;
  publishing_ = true;
  redraw();
  QString failure;
  try {
    if (!env.shares || !env.store) throw std::runtime_error("no backend");
    // The payload is built after the verification, from the selection and documents as they stand
    // then.
    co_await env.shares->upsert(name, passcode, _buildPayload(), env.store->storeId());
  } catch (const std::exception& e) {
    failure = sharePanelError(e);
  }
  if (!self) co_return;
  // published_ is set only on success. A failed first publish still offers Publish, and a failed
  // update keeps Withdraw in view.
  if (failure.isEmpty()) {
    published_ = true;
    customization::plainSnack(env, customization::texts(env).text(QStringLiteral("share_shared")));
  } else {
    customization::plainSnack(env, customization::text(env, QStringLiteral("share_publish_failed"), failure));
  }
  // Lowered after success and failure alike, since the button stays disabled for as long as the
  // flag is set.
  publishing_ = false;
  redraw();
}

QCoro::Task<> SharePanel::_withdraw() {
  if (withdrawing_) co_return;
  QPointer<SharePanel> self(this);
  const CustomizationEnv env = env_;
  ConfirmText question;
  const l10n::AppLocalizations t = customization::texts(env);
  question.title = t.text(QStringLiteral("share_withdraw_title"));
  question.body = t.text(QStringLiteral("share_withdraw_body"));
  question.accept = t.text(QStringLiteral("share_withdraw"));
  question.danger = true;
  // The panel may be gone by the time the question is answered, so self is checked along with the
  // answer.
  const bool yes = co_await customization::confirm(env, this, std::move(question));
  if (!yes || !self) co_return;
  withdrawing_ = true;
  redraw();
  QString failure;
  try {
    if (!env.shares || !env.store) throw std::runtime_error("no backend");
    co_await env.shares->withdraw(env.store->storeId());
  } catch (const std::exception& e) {
    failure = sharePanelError(e);
  }
  if (!self) co_return;
  if (failure.isEmpty()) {
    // Success puts the form back to that of a first share. After a failure the fields, selection
    // and published state are kept, so the withdrawal can be tried again.
    published_ = false;
    name_->clear();
    passcode_->clear();
    selection_ = store_share::defaultSelection();
    customization::plainSnack(env, customization::texts(env).text(QStringLiteral("share_withdrawn")));
  } else {
    customization::plainSnack(env, customization::text(env, QStringLiteral("share_withdraw_failed"), failure));
  }
  withdrawing_ = false;
  redraw();
}

}  // namespace kestrio
