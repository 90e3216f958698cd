/*
 * Copies chosen settings documents from another store into the open one, in two steps that share
 * one panel. The form takes a store id and passcode and fetches a payload; the preview then lists
 * the payload's keys as checkboxes and imports the ticked ones. Whether payload_ holds a value
 * decides which step is visible, and redraw() derives the widgets' state from the fields, so it
 * has to follow each change to them. Fetch and import are coroutines that may outlive the panel,
 * so they check a QPointer after waiting before they touch members.
 */
#include "app/apps/admin/store_share/fetch_panel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/apps/admin/store_share/share_panel.h"
#include "app/apps/admin/store_share/store_share_remote.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace store_share {

// Wraps fetched data in a new document that belongs to this store. The store id, key, version and
// time are set here and never taken from the payload, so the other store's identity can't be
// carried over. An empty result means "skip this key", not an error.
std::optional<Json> importDocument(const std::string& key, const Json& fetched, const QString& storeId,
                                   const QString& utcNow) {
  // The payload is whatever the other store wrote: its payment, printer or terminal
  // documents never replace this store's own.
  if (!shareableKeys().contains(QString::fromStdString(key))) return std::nullopt;
  if (!fetched.is_object()) return std::nullopt;
  auto data = fetched.find("data");
  // A document without an object under "data" is skipped, so a malformed entry can't overwrite
  // existing settings with nothing.
  if (data == fetched.end() || !data->is_object()) return std::nullopt;
  Json document{{"store_id", storeId.toStdString()}, {"id", key},    {"tb", "settings"}, {"version", -1},
                {"ts", utcNow.toStdString()},        {"data", *data}};
  // The salt sits beside "data", not inside it, so copying the data alone would lose it. If it is
  // missing or isn't a string, the field is left out; for other keys it is dropped.
  if (key == "users") {
    auto salt = fetched.find("code_salt");
    if (salt != fetched.end() && salt->is_string()) document["code_salt"] = *salt;
  }
  return document;
}

}  // namespace store_share

// Builds the form and the preview once, side by side in the same layout; the closing redraw()
// hides one of them and fills in the texts and states that change later.
FetchPanel::FetchPanel(CustomizationEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("fetchPanel"));
  const l10n::AppLocalizations t = customization::texts(env_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);

  form_ = new QWidget(this);
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* headline = new QLabel(t.text(QStringLiteral("fetch_headline")), form_);
  ui::setRole(headline, "title");
  column->addWidget(headline);
  auto* intro = new QLabel(t.text(QStringLiteral("fetch_intro")), form_);
  intro->setWordWrap(true);
  ui::setRole(intro, "caption");
  column->addWidget(intro);
  auto* idLabel = new QLabel(t.text(QStringLiteral("fetch_source_id")), form_);
  ui::setRole(idLabel, "fieldlabel");
  column->addWidget(idLabel);
  storeId_ = new QLineEdit(form_);
  storeId_->setObjectName(QStringLiteral("fetchStoreId"));
  storeId_->setPlaceholderText(t.text(QStringLiteral("fetch_source_hint")));
  column->addWidget(storeId_);
  auto* passLabel = new QLabel(t.text(QStringLiteral("share_passcode")), form_);
  ui::setRole(passLabel, "fieldlabel");
  column->addWidget(passLabel);
  auto* passRow = new QHBoxLayout;
  passcode_ = new QLineEdit(form_);
  passcode_->setObjectName(QStringLiteral("fetchPasscode"));
  passRow->addWidget(passcode_, 1);
  eye_ = new QToolButton(form_);
  eye_->setAutoRaise(true);
  // Flips only how the passcode is displayed; the text in the field stays the same.
  connect(eye_, &QToolButton::clicked, this, [this] {
    passcodeHidden_ = !passcodeHidden_;
    redraw();
  });
  passRow->addWidget(eye_);
  column->addLayout(passRow);
  error_label_ = new QLabel(form_);
  error_label_->setObjectName(QStringLiteral("fetchError"));
  ui::setRole(error_label_, "error");
  error_label_->setWordWrap(true);
  column->addWidget(error_label_);
  fetch_ = new QPushButton(form_);
  fetch_->setObjectName(QStringLiteral("fetchButton"));
  ui::setRole(fetch_, "filled");
  // The task is dropped on purpose: a QCoro task starts at once and keeps running without its
  // handle. _fetch() reports its own failures, so there is no result to wait for.
  connect(fetch_, &QPushButton::clicked, this, [this] { (void)_fetch(); });
  column->addWidget(fetch_, 0, Qt::AlignLeft);
  fetchBar_ = new QProgressBar(form_);
  // An equal minimum and maximum makes Qt show a busy bar without a percentage, as the length of
  // the request isn't known.
  fetchBar_->setRange(0, 0);
  fetchBar_->setTextVisible(false);
  fetchBar_->setMaximumHeight(4);
  column->addWidget(fetchBar_);
  column->addStretch();
  outer->addWidget(form_, 1);

  preview_ = new QWidget(this);
  auto* pcol = new QVBoxLayout(preview_);
  pcol->setContentsMargins(0, 0, 0, 0);
  pcol->setSpacing(10);
  auto* head = new QHBoxLayout;
  headline_ = new QLabel(preview_);
  headline_->setObjectName(QStringLiteral("previewHeadline"));
  ui::setRole(headline_, "title");
  head->addWidget(headline_, 1);
  startOver_ = new QPushButton(t.text(QStringLiteral("fetch_start_over")), preview_);
  startOver_->setObjectName(QStringLiteral("startOver"));
  ui::setRole(startOver_, "text");
  connect(startOver_, &QPushButton::clicked, this, &FetchPanel::_reset);
  head->addWidget(startOver_);
  pcol->addLayout(head);
  auto* pick = new QLabel(t.text(QStringLiteral("fetch_pick")), preview_);
  pcol->addWidget(pick);
  auto* scroll = new QScrollArea(preview_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rows_ = new QWidget;
  rowsColumn_ = new QVBoxLayout(rows_);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  // This stretch must stay the last item of the column: rebuildRows() keeps it while deleting the
  // rows and inserts new ones ahead of it.
  rowsColumn_->addStretch();
  scroll->setWidget(rows_);
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  pcol->addWidget(scroll);
  import_ = new QPushButton(preview_);
  import_->setObjectName(QStringLiteral("importButton"));
  ui::setRole(import_, "filled");
  connect(import_, &QPushButton::clicked, this, [this] { (void)_import(); });
  pcol->addWidget(import_, 0, Qt::AlignLeft);
  importBar_ = new QProgressBar(preview_);
  importBar_->setRange(0, 0);
  importBar_->setTextVisible(false);
  importBar_->setMaximumHeight(4);
  pcol->addWidget(importBar_);
  pcol->addStretch();
  outer->addWidget(preview_, 1);
  redraw();
}

// Sorts a copy, so the rows have a stable alphabetical order while available_ keeps the payload's
// order.
QStringList FetchPanel::rowKeys() const {
  QStringList keys = available_;
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Deletes the old rows at once, not on a later event loop turn, so it must not run from a
// checkbox's own signal. That is why toggleKey() only calls redraw(). The loop stops at one item,
// the trailing stretch.
void FetchPanel::rebuildRows() {
  while (rowsColumn_->count() > 1) {
    QLayoutItem* item = rowsColumn_->takeAt(0);
    delete item->widget();
    delete item;
  }
  int at = 0;
  for (const QString& key : rowKeys()) {
    auto* box = new QCheckBox(key, rows_);
    box->setObjectName(QStringLiteral("row_") + key);
    // Set before the signal is connected, so restoring a tick doesn't call toggleKey().
    box->setChecked(selection_.contains(key));
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { toggleKey(key, on); });
    rowsColumn_->insertWidget(at++, box);
  }
}

// Keeps each key in selection_ at most once, since its size is the number on the import button. A
// key that is unticked and ticked again moves to the end, and the import follows that order.
void FetchPanel::toggleKey(const QString& key, bool on) {
  if (on && !selection_.contains(key)) selection_ << key;
  if (!on) selection_.removeAll(key);
  redraw();
}

// Pushes the state into existing widgets and can be called at any time, but it doesn't touch the
// checkbox rows; a change to available_ also needs rebuildRows().
void FetchPanel::redraw() {
  const l10n::AppLocalizations t = customization::texts(env_);
  const bool preview = payload_.has_value();
  form_->setVisible(!preview);
  preview_->setVisible(preview);
  passcode_->setEchoMode(passcodeHidden_ ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setText(passcodeHidden_ ? QStringLiteral("👁") : QStringLiteral("🙈"));
  error_label_->setText(error_);
  error_label_->setVisible(!error_.isEmpty());
  fetch_->setText(t.text(fetching_ ? QStringLiteral("fetch_fetching") : QStringLiteral("fetch_button")));
  fetch_->setEnabled(!fetching_);
  fetchBar_->setVisible(fetching_);
  // The source id is read from the hidden form's field, so that field must keep its text for as
  // long as the preview is shown.
  headline_->setText(customization::text(env_, QStringLiteral("fetch_from"), storeId_->text()));
  import_->setText(importing_ ? t.text(QStringLiteral("fetch_importing"))
                              : customization::text(env_, QStringLiteral("fetch_import_selected"),
                                                    QString::number(selection_.size())));
  import_->setEnabled(!importing_ && !selection_.isEmpty());
  importBar_->setVisible(importing_);
}

// Validates the input, fetches the payload and ends in exactly one of three ways: an error
// message, "not found", or the preview. A second call while one is running returns at once.
QCoro::Task<> FetchPanel::_fetch() {
  if (fetching_) co_return;
  const QString storeId = storeId_->text().trimmed();
  const QString passcode = passcode_->text().trimmed();
  if (storeId.isEmpty() || passcode.isEmpty()) {
    error_ = customization::texts(env_).text(QStringLiteral("fetch_required"));
    redraw();
    co_return;
  }
  // The panel may be deleted during the request. What is needed before that is known lives in the
  // coroutine's own frame: the guard, a copy of env, the payload and the failure text.
  QPointer<FetchPanel> self(this);
  const CustomizationEnv env = env_;
  fetching_ = true;
  error_.clear();
  redraw();
  std::optional<Json> payload;
  QString failure;
  try {
    // Thrown inside the try so that a missing backend takes the same path as a failed request and
    // shows up in the error label.
    if (!env.shares) throw std::runtime_error("no backend");
    payload = co_await env.shares->fetchForeign(passcode, storeId);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    error_ = failure;
  } else if (!payload) {
    error_ = customization::texts(env).text(QStringLiteral("fetch_not_found"));
  } else {
    // Filling payload_ is what switches the panel to the preview at the next redraw().
    payload_ = std::move(payload);
    available_.clear();
    for (auto it = payload_->begin(); it != payload_->end(); ++it) available_ << QString::fromStdString(it.key());
    // Everything starts ticked, even keys that importDocument() will refuse. Those are skipped
    // later and not counted: with five ticked and one refused, the message reports four.
    selection_ = available_;
    rebuildRows();
  }
  fetching_ = false;
  redraw();
}

// Asks for confirmation, then for a fresh identity check, and only then writes. Documents are
// patched and saved one after another, and the first failure ends the run.
QCoro::Task<> FetchPanel::_import() {
  if (importing_ || !payload_) co_return;
  QPointer<FetchPanel> self(this);
  const CustomizationEnv env = env_;
  ConfirmText question;
  question.title = customization::texts(env).text(QStringLiteral("fetch_import_title"));
  question.body = customization::text(env, QStringLiteral("fetch_import_body"), QString::number(selection_.size()));
  question.accept = customization::texts(env).text(QStringLiteral("fetch_import"));
  const bool yes = co_await customization::confirm(env, this, std::move(question));
  if (!yes || !self) co_return;
  const bool verified = co_await customization::reverify(env, this);
  // Both questions wait for the user, and meanwhile the panel may have been deleted or "Start
  // Over" may have emptied payload_, so both are checked again before payload_ is dereferenced.
  if (!verified || !self || !payload_) co_return;
  importing_ = true;
  redraw();
  // The import works on the selection and payload as they stand now: "Start Over" or a
  // ticked row while it runs changes neither what it writes nor its count.
  const QStringList selection = selection_;
  const Json payload = *payload_;
  int count = 0;
  QString failure;
  try {
    if (!env.store) throw std::runtime_error("no open store");
    StoreContext* store = env.store;
    const QString storeId = store->storeId();
    // Taken once before the loop, so all documents of one import carry the same time.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const QString& key : selection) {
      const std::string k = key.toStdString();
      auto value = payload.find(k);
      SettingSession* document = store->session(k);
      // A ticked key that has no session in this store is passed over without failing the rest.
      if (value == payload.end() || !document) continue;
      std::optional<Json> imported = store_share::importDocument(k, *value, storeId, now);
      if (!imported) continue;
      document->patch_curr(*imported);
      const SettingSaveResult saved = co_await document->save();
      // Stops at the first failed save without undoing earlier ones: if the third of five fails,
      // the first two stay imported. The failure message then carries the reason and not the
      // count.
      if (!saved.ok()) throw std::runtime_error(saved.message());
      ++count;
      // The loop goes on writing even if the panel has been closed meanwhile; only the signal
      // needs a living panel.
      if (self) emit documentImported(key);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (failure.isEmpty()) {
    customization::plainSnack(env, customization::text(env, QStringLiteral("fetch_imported"), QString::number(count)));
    // Only a complete run returns to the empty form. After a failure the payload and ticks stay,
    // so the import can be started again without another fetch.
    _reset();
  } else {
    customization::plainSnack(env, customization::text(env, QStringLiteral("fetch_import_failed"), failure));
  }
  // Cleared after _reset(), which leaves this flag alone, so the second redraw() is needed to hide
  // the bar and restore the button text.
  importing_ = false;
  redraw();
}

// Returns to the empty form, passcode included. The fields are cleared before rebuildRows(), which
// with no keys left only removes the old rows. A running import isn't stopped, as it works on its
// own copies.
void FetchPanel::_reset() {
  payload_.reset();
  available_.clear();
  selection_.clear();
  error_.clear();
  storeId_->clear();
  passcode_->clear();
  rebuildRows();
  redraw();
}

}  // namespace kestrio
