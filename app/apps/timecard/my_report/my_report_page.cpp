/*
 * Shows one server's figures for the business date, takes the cashier tip from a keypad and prints
 * the report. `_fetchData` fills `summary_` and `tipField_`, and `rebuild` draws the busy, error,
 * narrow or wide body from them. A key changes `tipField_`, passes it to the saver and schedules a
 * delayed save. Printing forces that save first, then checks the workflow rules and the time card,
 * and only then builds the paper. Loading and printing are coroutines that the page may not
 * outlive, so they hold a QPointer and test it before they touch the page again.
 */
#include "app/apps/timecard/my_report/my_report_page.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/timecard/my_report/cashier_tip_saver.h"
#include "app/apps/timecard/my_report/my_orders_list_page.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/services/reports/report_print.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/day/timecard_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_text.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Below this width the keypad lies under the table, from exactly 600 on it stands beside it.
constexpr int kMyReportWide = 600;
// The keypad's fixed height in the narrow layout; the table gets whatever height is left.
constexpr int kMyReportPadBand = 280;
// The snack of a sent report is seen before the page leaves.
constexpr int kMyReportLeaveDelayMs = 150;

// Plain text keeps a "<" in a server name or an error message from being read as markup. The label
// has no parent yet: the layout it is added to gives it one.
QLabel* myReportLabel(const QString& text, const char* name = nullptr, const char* role = nullptr) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(QString::fromLatin1(name));
  if (role) ui::setRole(label, role);
  return label;
}

void myReportWeight(QLabel* label, QFont::Weight weight) {
  QFont font = label->font();
  font.setWeight(weight);
  label->setFont(font);
}

// Figures of equal width for the Count and Amount columns.
void myReportFigures(QLabel* label) {
  // The style hint lets Qt choose some other monospaced font when neither named family is
  // installed.
  QFont font = label->font();
  font.setStyleHint(QFont::Monospace);
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  label->setFont(font);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The workflow switch is on only for the JSON true.
bool myReportRule(const Json& workflow, const char* key) {
  const Json& v = jsonField(workflow, key);
  return v.is_boolean() && v.get<bool>();
}

// A message box over the page; the answer of the button pressed, empty when dismissed.
QCoro::Task<QString> myReportShowDialog(QWidget* over, MyReportDialog spec) {
  // `spec` is taken by value because the coroutine's frame has to own it across the wait, and
  // `over` is read only before the wait. The dialog belongs to the page's window and can be
  // destroyed with it, hence the QPointer.
  QPointer<QDialog> dialog = new QDialog(over ? over->window() : nullptr);
  dialog->setObjectName(QStringLiteral("myReportDialog"));
  dialog->setWindowTitle(spec.title);
  dialog->setModal(true);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  col->addWidget(myReportLabel(spec.title, "myReportDialogTitle", "heading"));
  auto* text = myReportLabel(spec.text, "myReportDialogText");
  text->setWordWrap(true);
  col->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Shared with the button slots, so it lives as long as either side needs it. Only a click writes
  // it: closing the box by Escape or its frame leaves it empty.
  auto answer = std::make_shared<QString>();
  for (size_t i = 0; i < spec.buttons.size(); ++i) {
    const auto& [key, label] = spec.buttons[i];
    auto* button = new QPushButton(label);
    button->setObjectName(QStringLiteral("myReportDialogButton"));
    button->setProperty("answer", key);
    // The last button is the one that stands out, so the order in the spec also decides which
    // answer is suggested.
    if (i + 1 == spec.buttons.size()) ui::setRole(button, "filled");
    QDialog* d = dialog;
    const QString k = key;
    // The answer has to be stored before `accept()`, since that emits `finished`, the signal the
    // coroutine is waiting for.
    QObject::connect(button, &QPushButton::clicked, d, [d, answer, k] {
      *answer = k;
      d->accept();
    });
    buttons->addWidget(button);
  }
  col->addLayout(buttons);
  // `open()` returns at once and starts no nested event loop; the waiting is done by the
  // `co_await` that follows.
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  // Deleted later and not here, because the coroutine may be resumed from within the dialog's own
  // signal. The pointer is null if the window has already taken the dialog with it.
  if (dialog) dialog->deleteLater();
  co_return *answer;
}

// A notice has a single button, and its callers ignore the answer, so pressing OK and dismissing
// the box come to the same.
MyReportDialog myReportNotice(const char* title, const QString& text) {
  MyReportDialog dialog;
  dialog.title = QString::fromLatin1(title);
  dialog.text = text;
  dialog.buttons.emplace_back(QStringLiteral("ok"), QStringLiteral("OK"));
  return dialog;
}

// `_printMyReport` compares the keys "print" and "clockout_print", so a change here has to be made
// there too. "cancel" is not compared: it ends the print like an empty answer.
MyReportDialog myReportUnclosedDialog() {
  MyReportDialog dialog;
  dialog.title = QStringLiteral("Unclosed timecard");
  dialog.text = QStringLiteral("There is an unclosed timecard. You can print without clocking out, or clock out first.");
  dialog.buttons.emplace_back(QStringLiteral("cancel"), QStringLiteral("Cancel"));
  dialog.buttons.emplace_back(QStringLiteral("print"), QStringLiteral("Print"));
  dialog.buttons.emplace_back(QStringLiteral("clockout_print"), QStringLiteral("Clock Out & Print"));
  return dialog;
}

// The first of the server's entries of the day whose end is blank.
bool myReportOpenEntry(const TimecardSession* session, const QString& serverId) {
  // Without a session there is nothing to hold the print back, so the answer is no open entry.
  if (!session) return false;
  for (const Json& row : session->rows()) {
    // The first row with this employee decides. If it has no list of entries, or each entry has an
    // end, the answer is false and later rows are not looked at.
    if (jsonText(jsonField(row, "employee_id")) != serverId) continue;
    const Json& entries = jsonField(jsonField(row, "data"), "data");
    if (!entries.is_array()) return false;
    for (const Json& entry : entries)
      if (entry.is_object() && jsonText(jsonField(entry, "end")).trimmed().isEmpty()) return true;
    return false;
  }
  return false;
}

// The save can start after its delay or while the page is being closed, so the session is watched
// by a QPointer and a vanished one counts as a failed save. The texts are taken by value to stay
// alive across the wait.
QCoro::Task<bool> myReportSaveTip(QPointer<TimecardSession> session, QString employeeId, QString amount) {
  if (!session) co_return false;
  co_return co_await session->updateCashierTip(std::move(amount), std::move(employeeId));
}

}  // namespace

// The order of the steps matters: `rebuild()` needs `root_` and `print_`, and `_fetchData()` hands
// the loaded tip to `saver_`, so bar, saver and timer are made before these two calls at the end.
MyReportPage::MyReportPage(QString storeId, QString serverId, QString serverName, MyReportPageDeps deps,
                           QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      serverId_(std::move(serverId)),
      serverName_(std::move(serverName)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("myReportPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(QStringLiteral("My Report - ") + serverName_, false, this);
  bar_->setObjectName(QStringLiteral("myReportAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  print_ = new QToolButton(bar_);
  print_->setObjectName(QStringLiteral("myReportPrint"));
  ui::setRole(print_, "icon");
  print_->setText(iconGlyph(QStringLiteral("print")));
  print_->setToolTip(QStringLiteral("Print"));
  QPointer<MyReportPage> self(this);
  connect(print_, &QToolButton::clicked, this, [self] {
    if (self) runDetached(self->_printMyReport());
  });
  bar_->addAction(print_);
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);
  snacks_ = new SnackBarHost(this);

  // The save callback captures the session and its own copy of the id, not the page, because the
  // save started in the destructor goes on after the page is gone.
  QPointer<TimecardSession> session(deps_.session);
  const QString employee = serverId_;
  saver_ = CashierTipSaver::make(
      [session, employee](QString amount) { return myReportSaveTip(session, employee, std::move(amount)); },
      deps_.timers, deps_.tasks);
  // The one saver callback that reaches the page; the destructor takes it off before its last
  // save.
  saver_->onFailed = [self] {
    if (self) self->snack(QStringLiteral("Failed to save cashier tip"));
  };
  leaveTimer_ = (deps_.timers ? *deps_.timers : qtTimers()).create();
  // Set before `rebuild()`, which chooses the layout by it. Later `resizeEvent` changes it only
  // when the width crosses the limit.
  narrow_ = width() < kMyReportWide;
  rebuild();
  runDetached(_fetchData());
}

MyReportPage::~MyReportPage() {
  // Stops a pending leave, so that a page closed in the meantime does not move the user to the
  // store page afterwards.
  leaveTimer_->cancel();
  // A change still waiting for its delay is saved now; the save outlives the page.
  saver_->onFailed = nullptr;
  saver_->flush();
}

QDateTime MyReportPage::now() const { return (deps_.clock ? *deps_.clock : systemClock()).now(); }

// The business date: the orders, the cashier tip and the time card all belong to it,
// also between midnight and the day start.
QDate MyReportPage::businessDate() const {
  // Without a store, or with settings that are not an object, the date is worked out from an empty
  // object. A text that is not in the form yyyy-MM-dd would give an invalid QDate.
  Json workflow = deps_.store ? deps_.store->documents().workflow().curr({"data"}) : Json::object();
  if (!workflow.is_object()) workflow = Json::object();
  return QDate::fromString(QString::fromStdString(y_m_d(workflow, now())), QStringLiteral("yyyy-MM-dd"));
}

void MyReportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = event->size().width() < kMyReportWide;
  // Going on only when the limit is crossed keeps the table's scroll position while the window is
  // being dragged: 700 to 650 does nothing, 600 to 599 draws the narrow layout.
  if (narrow == narrow_) return;
  narrow_ = narrow;
  rebuild();
}

// The table's rows are plain frames without a click signal. `tableWidget` marks the ones that can
// be tapped with the property read here, and a release on such a row is consumed.
bool MyReportPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant tap = watched->property("myReportTap");
    if (tap.isValid()) {
      const QString what = tap.toString();
      if (what == QStringLiteral("tip")) {
        tipActive_ = true;
        // This takes the watched row out of the page while its own event is still being handled,
        // which works only because `rebuild()` defers the deletion.
        rebuild();
      } else if (what == QStringLiteral("voided")) {
        _openOrdersList(MyOrdersListFilter::voided);
      } else if (what == QStringLiteral("open")) {
        _openOrdersList(MyOrdersListFilter::openNotClosed);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Works on a copy, since `summary_` gets only its sums and fees from loading. The tip and the day
// are filled in at each call, so the rows follow the field and the clock. A tip text that is no
// number counts as 0.
std::vector<my_report::_SummaryTableRow> MyReportPage::rows() const {
  my_report::MyReportSummary summary = summary_;
  summary.cashierTip = safeFloat(Json(tipField_.trimmed().toStdString()), 0.0);
  summary.day = businessDate();
  return my_report::_buildSummaryTable(summary, my_report::groupedMoney);
}

// ---- Loading

QCoro::Task<> MyReportPage::_fetchData() {
  QPointer<MyReportPage> self(this);
  // State is reset and drawn before the first wait, so a retry shows the busy bar at once, and
  // Print is off while the rows are under way.
  loading_ = true;
  error_.clear();
  rebuild();
  const QDate day = businessDate();
  MyFactsResult result;
  // A missing reader takes the same path as a failed read: an error text, a Retry button and no
  // printing.
  if (deps_.readFacts)
    result = co_await deps_.readFacts(QStringLiteral("*"), storeId_, serverId_, day.toString(QStringLiteral("yyyy-MM-dd")));
  else
    result.error = QStringLiteral("No backend");
  // The page may have been closed during the read. `result` lies in the coroutine's frame, but
  // nothing of the page may be touched before this test.
  if (!self) co_return;
  if (!result.ok) {
    // `summary_` and `tipField_` keep their earlier values here; the error body hides them and
    // Print stays off.
    error_ = result.error;
    loading_ = false;
    rebuild();
    co_return;
  }
  // Stands when there is no session, no row for the server, or a null or empty stored tip. The
  // search ends at the server's first row in each case.
  QString tip = QStringLiteral("0.00");
  if (deps_.session) {
    for (const Json& row : deps_.session->rows()) {
      if (jsonText(jsonField(row, "employee_id")) != serverId_) continue;
      const Json& stored = jsonField(jsonField(row, "data"), "cashier_tip");
      if (!stored.is_null() && !jsonText(stored).isEmpty()) tip = jsonText(stored);
      break;
    }
  }
  summary_.sums = my_report::sumOrderFacts(result.rows);
  const Json fees = deps_.store ? deps_.store->documents().fees().curr({"data"}) : Json::object();
  summary_.fees = my_report::MyReportFees::fromData(fees);
  // While loading is on, the body has no keypad, so this cannot overwrite a tip that is just being
  // typed.
  tipField_ = tip;
  // Only tells the saver the amount; no save is scheduled for a value that has just been loaded.
  saver_->setAmount(tipField_);
  tipActive_ = true;
  loading_ = false;
  rebuild();
}

// ---- Keypad

void MyReportPage::appendDigit(const QString& key) {
  // The field's text is the only store of the amount: it is read as cents, changed and written
  // back. "1.25" and the key 5 make 125, then 1255, then "12.55". A key without effect leaves both
  // the field and the pending save alone.
  if (const auto cents = my_report::appendDigit(my_report::_currentCents(tipField_), key)) _setCents(*cents);
}

// Unlike an ignored key, this always goes on to `_setCents`, so it schedules a save even at zero.
void MyReportPage::backspace() { _setCents(my_report::backspace(my_report::_currentCents(tipField_))); }

void MyReportPage::clear() { _setCents(0); }

// The way of every keypad change. The field is set first because the saver, `showTip()` and
// `rebuild()` all take the amount from it.
void MyReportPage::_setCents(std::int64_t cents) {
  tipField_ = my_report::centsField(cents);
  // Read before the flag is set: if the tip row was not highlighted yet, new texts alone are not
  // enough and the body has to be drawn again.
  const bool wasActive = tipActive_;
  tipActive_ = true;
  saver_->setAmount(tipField_);
  // Only the tip's texts change: the table keeps its scroll position and the pad its keys.
  if (!wasActive || !showTip()) rebuild();
  // Comes after `setAmount`, so that the saver already holds the new amount when its delay starts.
  saver_->_scheduleSaveCashierTip();
}

// Writes the new amount into the existing labels. The result tells whether the table's tip row was
// found; on false `_setCents` falls back to `rebuild()`.
bool MyReportPage::showTip() {
  if (!body_) return false;
  const QString amount = my_report::groupedMoney(safeFloat(Json(tipField_.trimmed().toStdString()), 0.0));
  bool shown = false;
  for (QWidget* row : body_->findChildren<QWidget*>(QStringLiteral("myReportRow"))) {
    // Found by the property and not by the visible text, because the label on screen also carries
    // the pencil sign.
    if (row->property("label").toString() != QStringLiteral("Cashier Tip")) continue;
    if (auto* label = row->findChild<QLabel*>(QStringLiteral("myReportAmount"))) {
      label->setText(amount);
      shown = true;
    }
  }
  // This field exists only in the wide layout; its absence does not affect the result.
  if (auto* field = body_->findChild<QLabel*>(QStringLiteral("myReportTipField"))) field->setText(amount);
  return shown;
}

// Makes a new pad for each body. A "." from the pad changes nothing, since the amount is entered
// in cents from the right.
QWidget* MyReportPage::_buildPinpad() {
  NumberPadOptions options;
  options.showDecimal = true;
  options.showDoubleZero = false;
  options.showOk = false;
  // The narrow pad has to fit its band: 280 less the margins of 8 above and below leaves 264.
  options.keyHeight = narrow_ ? 52 : 64;
  auto* pad = new SimpleNumberPad(options);
  pad->setObjectName(QStringLiteral("myReportPad"));
  connect(pad, &SimpleNumberPad::keyPressed, this, [this](const QString& key) { appendDigit(key); });
  connect(pad, &SimpleNumberPad::backspacePressed, this, [this] { backspace(); });
  connect(pad, &SimpleNumberPad::clearPressed, this, [this] { clear(); });
  return pad;
}

// ---- Screen

QWidget* MyReportPage::tableWidget() {
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("myReportTable"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* table = new QWidget;
  auto* col = new QVBoxLayout(table);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(2);
  auto* header = new QHBoxLayout;
  auto* item = myReportLabel(QStringLiteral("Item"), nullptr, "caption");
  auto* count = myReportLabel(QStringLiteral("Count"), nullptr, "caption");
  auto* amount = myReportLabel(QStringLiteral("Amount"), nullptr, "caption");
  count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The shares 6, 2 and 3 and the side margins of 10 are repeated in each row below; header and
  // columns line up only as long as both places agree.
  header->addWidget(item, 6);
  header->addWidget(count, 2);
  header->addWidget(amount, 3);
  header->setContentsMargins(10, 0, 10, 4);
  col->addLayout(header);
  auto* rule = new QFrame;
  ui::setRole(rule, "divider");
  col->addWidget(rule);
  for (const my_report::_SummaryTableRow& row : rows()) {
    if (row.divider) {
      auto* line = new QFrame;
      line->setObjectName(QStringLiteral("myReportDivider"));
      ui::setRole(line, "divider");
      col->addSpacing(4);
      col->addWidget(line);
      col->addSpacing(4);
      continue;
    }
    const bool active = row.editable && tipActive_;
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("myReportRow"));
    // `showTip()` looks for this property, so it has to hold the plain label without the pencil
    // sign.
    frame->setProperty("label", row.label);
    frame->setAttribute(Qt::WA_StyledBackground);
    if (active) ui::setRole(frame, "banner");
    QString tap;
    if (row.editable) tap = QStringLiteral("tip");
    if (row.tap) tap = *row.tap == MyOrdersListFilter::voided ? QStringLiteral("voided") : QStringLiteral("open");
    if (!tap.isEmpty()) {
      frame->setProperty("myReportTap", tap);
      frame->setCursor(Qt::PointingHandCursor);
      // The filter sits on the frame alone. The labels inside ignore mouse events, so a click on
      // the text reaches the frame as well.
      frame->installEventFilter(this);
    }
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(10, 4, 10, 4);
    line->setSpacing(8);
    auto* left = new QHBoxLayout;
    left->setSpacing(8);
    auto* icon = myReportLabel(iconGlyph(row.icon), nullptr, "accent");
    icon->setFixedWidth(24);
    left->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* label = myReportLabel(row.label + (row.editable ? QStringLiteral("  ✎") : QString()), "myReportLabel");
    myReportWeight(label, row.emphasised || active ? QFont::Black : QFont::DemiBold);
    texts->addWidget(label);
    if (!row.formula.trimmed().isEmpty()) {
      auto* formula = myReportLabel(row.formula, "myReportFormula", "caption");
      texts->addWidget(formula);
    }
    left->addLayout(texts, 1);
    if (row.tap) left->addWidget(myReportLabel(QStringLiteral("›"), nullptr, "caption"));
    line->addLayout(left, 6);
    // A row without a count still gets an empty label, which holds the column open and keeps the
    // amount in its place.
    auto* countText = myReportLabel(row.count ? QString::number(*row.count) : QString(), "myReportCount");
    myReportFigures(countText);
    line->addWidget(countText, 2);
    auto* amountText = myReportLabel(my_report::groupedMoney(row.amount), "myReportAmount");
    myReportFigures(amountText);
    if (row.emphasised) myReportWeight(amountText, QFont::Black);
    line->addWidget(amountText, 3);
    col->addWidget(frame);
  }
  // Takes up the spare height, so that a short table keeps its rows together at the top.
  col->addStretch();
  area->setWidget(table);
  return area;
}

// Replaces the whole body, and with it the table's scroll position and the pad. Loading is tested
// first, then an error, and only then the width, so rows are drawn only from sums that have
// loaded.
void MyReportPage::rebuild() {
  // Out of the page at once, deleted later: the key or button that asked may still be
  // in its click.
  if (body_) {
    body_->hide();
    // Without its parent the old body also leaves `root_`, so the layout holds just one body. It
    // is hidden first because a widget without a parent is a window of its own.
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  // Sums that failed to load read as zeros, and zero open orders would pass the open-order rule.
  print_->setEnabled(!loading_ && error_.isEmpty());
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("myReportBody"));
  if (loading_) {
    auto* col = new QVBoxLayout(body_);
    auto* busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("myReportLoading"));
    // A range from 0 to 0 makes the bar a busy sign without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    col->addStretch();
    col->addWidget(busy, 0, Qt::AlignCenter);
    col->addStretch();
  } else if (!error_.isEmpty()) {
    auto* col = new QVBoxLayout(body_);
    col->addStretch();
    auto* icon = myReportLabel(iconGlyph(QStringLiteral("priority_high")), "myReportErrorIcon", "danger");
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto* text = myReportLabel(QStringLiteral("Error: ") + error_, "myReportError");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("myReportRetry"));
    ui::setRole(retry, "filled");
    QPointer<MyReportPage> self(this);
    connect(retry, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->_fetchData());
    });
    col->addWidget(retry, 0, Qt::AlignCenter);
    col->addStretch();
  } else if (narrow_) {
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    // The narrow layout has no separate tip field: the table's first row is where the typed amount
    // is seen.
    col->addWidget(tableWidget(), 1);
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("myReportPadBand"));
    band->setFixedHeight(kMyReportPadBand);
    auto* bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(12, 8, 12, 8);
    bandCol->addWidget(_buildPinpad());
    col->addWidget(band);
  } else {
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tableWidget(), 3);
    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("myReportPadSide"));
    auto* sideCol = new QVBoxLayout(side);
    sideCol->setContentsMargins(16, 16, 16, 16);
    auto* heading = myReportLabel(QStringLiteral("Cashier Tip"), nullptr, "caption");
    sideCol->addWidget(heading);
    // Formatted just as in `showTip()`, so the text does not change its form between a rebuild and
    // a key press.
    auto* field = myReportLabel(my_report::groupedMoney(safeFloat(Json(tipField_.trimmed().toStdString()), 0.0)),
                                "myReportTipField", "bignumber");
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sideCol->addWidget(field);
    sideCol->addWidget(_buildPinpad());
    sideCol->addStretch();
    row->addWidget(side, 2);
  }
  root_->addWidget(body_, 1);
}

// ---- Order lists

void MyReportPage::_openOrdersList(MyOrdersListFilter filter) {
  // Tested before the list page is made, because without `pushPage` nothing would take the new
  // widget over.
  if (!deps_.pushPage) return;
  MyOrdersListPageDeps list;
  list.readFacts = deps_.readFacts;
  list.actions = deps_.actions;
  list.l10n = deps_.l10n;
  // Back pops the list off the stack the report lies in.
  list.back = deps_.back;
  auto* page = new MyOrdersListPage(storeId_, serverId_, serverName_, businessDate(), filter, std::move(list));
  deps_.pushPage(page);
}

// ---- Print

void MyReportPage::snack(const QString& text) {
  SnackBar bar;
  bar.message = text;
  snacks_->showSnackBar(bar);
}

// A given `ask` takes the place of the message box. It has to answer with the key of the chosen
// button, since `_printMyReport` goes by those keys.
QCoro::Task<QString> MyReportPage::ask(MyReportDialog dialog) {
  if (deps_.ask) co_return co_await deps_.ask(this, std::move(dialog));
  co_return co_await myReportShowDialog(this, std::move(dialog));
}

QCoro::Task<> MyReportPage::_printMyReport() {
  // The same condition that `rebuild()` uses for the button, held here too for a call that does
  // not come from an enabled button.
  if (loading_ || !error_.isEmpty()) co_return;
  QPointer<MyReportPage> self(this);
  // A copy in the coroutine's frame, because the page's own member goes away if the page is closed
  // during the save.
  auto saver = saver_;
  // Does not leave a tip typed a moment ago waiting for its delay. The paper later takes the
  // amount from `tipField_`, not from what was saved.
  co_await saver->_saveCashierTipNow();
  if (!self) co_return;
  Json workflow = deps_.store ? deps_.store->documents().workflow().curr({"data"}) : Json::object();
  if (!workflow.is_object()) workflow = Json::object();
  // Written as "not above 0", so zero, a negative amount and a text that is no number, which reads
  // as 0, all stop the print.
  if (myReportRule(workflow, "cashier_tip_required") && !(safeFloat(Json(tipField_.trimmed().toStdString()), 0.0) > 0)) {
    co_await ask(myReportNotice("Cashier Tip Required", "Please enter a cashier tip amount before printing."));
    co_return;
  }
  // The count is the one from the last load. Voided orders are not part of it, so they do not
  // block the print.
  if (myReportRule(workflow, "no_open_order_required") && summary_.sums.openCount > 0) {
    co_await ask(myReportNotice(
        "Can't print", QStringLiteral("There are open orders (%1). Close them first.").arg(summary_.sums.openCount)));
    co_return;
  }
  // An open entry has three outcomes: with `clockout_required` the print ends with a notice,
  // otherwise the user may print as things are or clock out first.
  if (myReportOpenEntry(deps_.session, serverId_)) {
    if (myReportRule(workflow, "clockout_required")) {
      co_await ask(myReportNotice("Clock out required", "You must clock out before printing your report."));
      co_return;
    }
    const QString choice = co_await ask(myReportUnclosedDialog());
    if (!self) co_return;
    if (choice == QStringLiteral("clockout_print")) {
      QPointer<TimecardSession> session(deps_.session);
      const bool closed = session ? co_await session->clockOut(serverId_) : false;
      if (!self) co_return;
      // The paper is printed only after a successful clock-out; a failure, or a session that is
      // gone, leaves a message and no print-out.
      if (!closed) {
        snack(QStringLiteral("Failed to close timecard"));
        co_return;
      }
    } else if (choice != QStringLiteral("print")) {
      // Reached by Cancel and by a dismissed box, whose answer is empty.
      co_return;
    }
  }
  if (!self) co_return;
  co_await printOut();
}

QCoro::Task<> MyReportPage::printOut() {
  // Without a store there is no printer to look up, so this ends without a message.
  if (!deps_.store) co_return;
  QPointer<MyReportPage> self(this);
  // Taken once and handed on through `request.now`, so the time stays that of the request however
  // long the printer takes.
  const QDateTime at = now();
  // A copy with the tip and the day filled in, so keys pressed while the job is under way do not
  // change the paper.
  my_report::MyReportSummary summary = summary_;
  summary.cashierTip = safeFloat(Json(tipField_.trimmed().toStdString()), 0.0);
  summary.day = businessDate();
  const QString reportDate = summary.day.toString(QStringLiteral("yyyy-MM-dd"));
  const QString name = serverName_;
  // Used both as the success text and for the comparison with the outcome below; two separate
  // literals could drift apart and the page would no longer leave.
  const QString sent = QStringLiteral("My report sent to printer");
  reports::ReportPrintRequest request;
  request.successMessage = sent;
  // Without a station there are no receipt rows to look in: the store's receipt_ip.
  request.lookup = deps_.store->station() ? reports::ReportStationLookup::station1WhenNone
                                          : reports::ReportStationLookup::none;
  request.transport = deps_.printerTransport;
  request.now = [at] { return at; };
  // Captures values only and nothing of the page, so the text can still be built after the page
  // has been closed.
  std::function<QString(const ReportPrintContext&)> build = [summary, reportDate, name](const ReportPrintContext& c) {
    return my_report::_buildPrintableMyReport(my_report::groupedMoney, c, reportDate,
                                              my_report::myReportPrintRows(summary, my_report::groupedMoney), name);
  };
  auto printing = reports::printReport(*deps_.store, std::move(build), std::move(request));
  const QString outcome = co_await std::move(printing);
  if (!self) co_return;
  snack(outcome);
  // A different text means that the print did not succeed: the page stays, with the message on
  // show, and printing can be tried again.
  if (outcome != sent) co_return;
  // The destructor cancels this timer, and `self` is tested as well. Without a `go` callback the
  // page simply stays open.
  leaveTimer_->start(std::chrono::milliseconds(kMyReportLeaveDelayMs), false, [self] {
    if (self && self->deps_.go) self->deps_.go(R::store(self->storeId_));
  });
}

}  // namespace kestrio
