/*
 * Shows a store's time card days for a date range, summed per employee, and lets the user correct
 * entries and cashier tips or print the totals. _load reads the range through deps_.rows, turns
 * each stored row into a _TimecardDayRow in rows_, and _recomputeAgg folds those into employees_,
 * which rebuild draws and _print sends out. An edit changes rows_ in memory, then _saveDayRow
 * writes the whole day back on condition that its updated_at still matches, and loads again.
 * employees_ holds positions in rows_, so replacing rows_ has to be followed by _recomputeAgg and
 * then rebuild.
 */
#include "app/apps/reports/views/timecard_range_report.h"

#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "app/router/detached_task.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/services/reports/timecard_range_store.h"
#include "app/services/printing/printer_base.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

// The one format in which edits and the "ts" of a saved day are written, and the first one tried
// when reading.
const QString kTimecardRangeStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Characters per printed line. The table columns in _buildPrintableTimecardRange add up to exactly
// this: 26 + 6 + 6 + 10 = 48, so a change here means changing those widths and the heading text
// with them.
constexpr int kTimecardRangeColumns = 48;

// A missing key, a JSON null and a map that is not an object all give an empty string, so callers
// need no checks of their own. Values that are not strings come back as their JSON text, so the
// number 42 reads as "42".
QString timecardRangeText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Tries the report's own stamp first, then ISO 8601 with and without milliseconds, so both
// "2024-05-01 08:00:00" and "2024-05-01T08:00:00" are read. Blank or unreadable text gives an
// invalid QDateTime, which callers must test with isValid before use.
QDateTime timecardRangeParse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  QDateTime at = QDateTime::fromString(t, kTimecardRangeStamp);
  if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODate);
  return at;
}

// An entry is open when its end is missing, null or only spaces. The contains test has to come
// first, because operator[] on a const Json requires the key to exist.
bool timecardRangeBlankEnd(const Json& entry) {
  if (!entry.is_object() || !entry.contains("end") || entry["end"].is_null()) return true;
  return timecardRangeText(entry, "end").trimmed().isEmpty();
}

// Text wider than its column is cut to the first width characters rather than left to push the
// later columns out of line.
QString timecardRangeRight(const QString& value, int width) {
  return value.size() > width ? value.left(width) : value.rightJustified(width, QLatin1Char(' '));
}

// Pads on the left only. "Range: 2024-05-01 ~ 2024-05-07" has 30 characters and gets (48 - 30) / 2
// = 9 spaces. A line that already fills the paper is passed on uncut, and the newline is added in
// both cases.
QString timecardRangeCentred(const QString& line) {
  if (line.size() >= kTimecardRangeColumns) return line + QLatin1Char('\n');
  return QString((kTimecardRangeColumns - line.size()) / 2, QLatin1Char(' ')) + line + QLatin1Char('\n');
}

QString timecardRangeMoney(double amount) { return QString::fromStdString(moneyGrouped(amount, ",")); }

QLabel* timecardRangePill(const QString& text, const QColor& bg, const QColor& fg, QWidget* parent) {
  auto* pill = new QLabel(text, parent);
  pill->setAlignment(Qt::AlignCenter);
  pill->setMinimumWidth(96);
  pill->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:3px 8px;font-weight:700;"
                                     "font-size:12pt;")
                          .arg(ui::css(bg), ui::css(fg)));
  return pill;
}

}  // namespace

// ---- rows and sums ----

_TimecardDayRow _TimecardDayRow::fromJson(const Json& row, const QString& fallbackStore, const QDateTime& now) {
  // Builds the row leniently: a field that is missing or of the wrong type leaves an empty or
  // default value instead of failing the whole load. The caller passes one now for all rows, so
  // that entries still open are measured to the same moment across the report.
  _TimecardDayRow r;
  r.storeId = row.is_object() && row.contains("store_id") && !row["store_id"].is_null()
                  ? timecardRangeText(row, "store_id")
                  : fallbackStore;
  r.employeeId = timecardRangeText(row, "employee_id");
  r.ymd = timecardRangeText(row, "y_m_d");
  r.status = timecardRangeText(row, "status");
  r.source = timecardRangeText(row, "source");
  // Left unset when the stored row has none, which tells _saveDayRow to build the key itself.
  if (row.is_object() && row.contains("filter_key") && !row["filter_key"].is_null())
    r.filterKey = timecardRangeText(row, "filter_key");
  // The day object is kept whole next to the entries copied out of it. Edits go to entries, and
  // _saveDayRow puts them back over dayData["data"], so the day's other keys survive a save.
  if (row.is_object() && row.contains("data") && row["data"].is_object()) r.dayData = row["data"];
  if (r.dayData.contains("data") && r.dayData["data"].is_array())
    for (const Json& e : r.dayData["data"])
      if (e.is_object()) r.entries.push_back(e);
  r.minutes = TimecardRangeReport::_totalMinutes(r.entries, now);
  r.hasOpen = TimecardRangeReport::_hasOpen(r.entries);
  // The tip may be stored as a number or as text. "12.50" becomes 12.5, and text that is no number
  // counts as 0.
  if (r.dayData.contains("cashier_tip")) {
    const Json& tip = r.dayData["cashier_tip"];
    if (tip.is_number()) {
      r.cashierTip = tip.get<double>();
    } else if (tip.is_string()) {
      bool ok = false;
      const double v = QString::fromStdString(tip.get<std::string>()).trimmed().toDouble(&ok);
      r.cashierTip = ok ? v : 0;
    }
  }
  // Kept as the raw JSON value, not parsed into a date, because _saveDayRow hands it back as the
  // mark of the version that was read. Reformatting it could make an unchanged row look changed.
  if (row.is_object() && row.contains("updated_at")) r.updatedAt = row["updated_at"];
  return r;
}

// Entries without a readable start add nothing, and those without a readable end are counted up to
// now. Because each entry is cut to whole minutes before adding, two entries of 90 seconds give 1
// + 1 = 2 minutes, not 3. This keeps the day total equal to the sum of the durations listed under
// it.
std::int64_t TimecardRangeReport::_totalMinutes(const std::vector<Json>& entries, const QDateTime& now) {
  std::int64_t total = 0;
  for (const Json& e : entries) {
    const QDateTime start = timecardRangeParse(timecardRangeText(e, "start"));
    if (!start.isValid()) continue;
    QDateTime end = timecardRangeParse(timecardRangeText(e, "end"));
    if (!end.isValid()) end = now;
    // Each entry to whole minutes by itself, toward zero.
    total += start.msecsTo(end) / 60000;
  }
  return total;
}

bool TimecardRangeReport::_hasOpen(const std::vector<Json>& entries) {
  return std::any_of(entries.begin(), entries.end(), timecardRangeBlankEnd);
}

// Looks for a name in three steps: the user_name in the day's first entry, then the store's user
// list, then the bare employee id. The store may be null, in which case the second step is
// skipped.
QString TimecardRangeReport::_employeeName(const Json& dayData, const QString& employeeId, const StoreContext* store) {
  if (dayData.is_object() && dayData.contains("data") && dayData["data"].is_array() && !dayData["data"].empty()) {
    const QString name = timecardRangeText(dayData["data"][0], "user_name").trimmed();
    if (!name.isEmpty()) return name;
  }
  if (store) {
    const QString name =
        QString::fromStdString(store->documents().users().getUserName(employeeId.toStdString())).trimmed();
    if (!name.isEmpty()) return name;
  }
  return employeeId;
}

// Hours are not wrapped into days, and two digits is a minimum: 485 minutes gives "08h 05m" and
// 6125 gives "102h 05m".
QString TimecardRangeReport::_formatDuration(std::int64_t minutes) {
  return QStringLiteral("%1h %2m").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The same split as _formatDuration without the space, to save a character in the printed table.
QString TimecardRangeReport::printHours(std::int64_t minutes) {
  return QStringLiteral("%1h%2m").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TimecardRangeReport::_buildPrintableTimecardRange(const std::vector<_EmployeeAgg>& employees,
                                                          const QString& rangeText, const ReportPrintContext& context) {
  // Static and fed only by its arguments, so _print can run it on copies after the report has
  // loaded something else. The result mixes plain text with ESC/POS control codes.
  PrinterOptions options;
  options.is80mm = true;
  PrinterBase printer(options);
  const QString rule(kTimecardRangeColumns, QLatin1Char('='));
  const QString dash(kTimecardRangeColumns, QLatin1Char('-'));
  std::int64_t minutes = 0;
  // Counts employees with at least one open day, not the open days themselves, as the summary in
  // rebuild does.
  int open = 0;
  for (const auto& e : employees) {
    minutes += e.totalMinutes;
    open += e.openDays > 0;
  }
  QString out = printer.buildStoreHeader(context.storeData);
  // GS ! 0x11 sets double width and height, and ESC E 1 sets bold. At double width the 4 spaces
  // take 8 columns and the 15 letters of the title 30, which puts it near the middle of the 48.
  out += QString::fromLatin1("\x1D\x21\x11\x1B\x45\x01") + QStringLiteral("    TIMECARD REPORT\n");
  // Bold and double size are switched off again here, or the rest of the receipt would print that
  // way. The zero byte is added as QChar(0) because fromLatin1 on a C string stops at the first
  // zero and would drop it.
  out += QString::fromLatin1("\x1B\x45") + QChar(0) + QString::fromLatin1("\x1D\x21") + QChar(0) + QLatin1Char('\n');
  out += timecardRangeCentred(QStringLiteral("Range: ") + rangeText);
  out += timecardRangeCentred(QStringLiteral("Printed: ") + context.printTime);
  out += rule + QLatin1Char('\n');
  out += QStringLiteral("Employees: %1\n").arg(employees.size());
  out += QStringLiteral("Open: %1\n").arg(open);
  out += QStringLiteral("Total Hours: ") + printHours(minutes) + QLatin1Char('\n');
  out += dash + QLatin1Char('\n');
  // The heading's second part has 22 characters laid out as 6 + 6 + 10, matching the right-aligned
  // columns of the rows below it.
  out += QString::fromLatin1("\x1B\x45\x01") + QStringLiteral("Name").leftJustified(26, QLatin1Char(' ')) +
         QStringLiteral("  Open  Shft       Hrs\n");
  out += QString::fromLatin1("\x1B\x45") + QChar(0) + dash + QLatin1Char('\n');
  for (const auto& e : employees)
    out += e.name.left(26).leftJustified(26, QLatin1Char(' ')) + timecardRangeRight(QString::number(e.openDays), 6) +
           timecardRangeRight(QString::number(e.shifts), 6) + timecardRangeRight(printHours(e.totalMinutes), 10) +
           QLatin1Char('\n');
  out += rule + QStringLiteral("\n\n");
  return out;
}

std::optional<QString> TimecardRangeReport::applyEntryEdit(Json& entry, const QString& startText,
                                                           const QString& endText, const QString& note) {
  // Returns the refusal text, or nullopt when the edit was applied. A blank end is allowed and
  // means the employee is still clocked in, while a start is required.
  const QString s = startText.trimmed();
  const QString e = endText.trimmed();
  const QDateTime start = timecardRangeParse(s);
  if (!start.isValid()) return QStringLiteral("Invalid start datetime");
  QDateTime end;
  if (!e.isEmpty()) {
    end = timecardRangeParse(e);
    if (!end.isValid()) return QStringLiteral("Invalid end datetime");
    if (end < start) return QStringLiteral("End must be after start");
  }
  // Works on a copy and assigns it only at the end, so a refused edit leaves the entry as it was.
  // Keys the dialog does not show, such as user_name, are carried over, and both times are
  // rewritten in the report's own stamp: "2024-05-01T08:00:00" is stored as "2024-05-01 08:00:00".
  Json copy = entry.is_object() ? entry : Json::object();
  copy["start"] = start.toString(kTimecardRangeStamp).toStdString();
  copy["end"] = end.isValid() ? end.toString(kTimecardRangeStamp).toStdString() : std::string();
  copy["note"] = note.trimmed().toStdString();
  entry = std::move(copy);
  return std::nullopt;
}

// ---- the dialogs ----

TimecardEntryDialog::TimecardEntryDialog(const QString& title, const Json& entry, QWidget* parent) : QDialog(parent) {
  // The fields start with the stored text as it is, without reformatting. Save closes the dialog
  // without checking anything; _editEntry reads the fields afterwards and applyEntryEdit decides
  // whether they are accepted.
  setObjectName(QStringLiteral("timecardEntryDialog"));
  setWindowTitle(title);
  setFixedWidth(520);
  auto* column = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  heading->setFont(f);
  column->addWidget(heading);
  auto* form = new QFormLayout;
  start_ = new QLineEdit(timecardRangeText(entry, "start"), this);
  end_ = new QLineEdit(timecardRangeText(entry, "end"), this);
  note_ = new QPlainTextEdit(timecardRangeText(entry, "note"), this);
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 12);
  form->addRow(QStringLiteral("Start (yyyy-MM-dd HH:mm:ss)"), start_);
  form->addRow(QStringLiteral("End (blank = open)"), end_);
  form->addRow(QStringLiteral("Note"), note_);
  column->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("timecardEntryCancel");
  buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName("timecardEntrySave");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

TimecardTipDialog::TimecardTipDialog(const QString& title, std::int64_t cents, QWidget* parent)
    : QDialog(parent), cents_(std::clamp<std::int64_t>(cents, 0, kMaxCents)) {
  // The amount is held in whole cents, so typing and erasing digits is integer arithmetic without
  // rounding. It is clamped to 0..kMaxCents before the first display.
  setObjectName(QStringLiteral("timecardTipDialog"));
  setWindowTitle(title);
  setFixedWidth(360);
  auto* column = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  column->addWidget(heading);
  amount_ = new QLabel(this);
  amount_->setObjectName(QStringLiteral("timecardTipAmount"));
  amount_->setAlignment(Qt::AlignCenter);
  QFont big = amount_->font();
  big.setPointSize(26);
  big.setBold(true);
  amount_->setFont(big);
  amount_->setStyleSheet(QStringLiteral("font-size:26pt;font-weight:700;padding:8px;"));
  column->addWidget(amount_);
  NumberPadOptions options;
  options.showDecimal = true;
  options.keyHeight = 50;
  auto* pad = new SimpleNumberPad(options, this);
  connect(pad, &SimpleNumberPad::keyPressed, this, &TimecardTipDialog::press);
  // Backspace and clear are turned into key texts of their own, so that all input passes through
  // press and its limits.
  connect(pad, &SimpleNumberPad::backspacePressed, this, [this] { press(QStringLiteral("\u2190")); });
  connect(pad, &SimpleNumberPad::clearPressed, this, [this] { press(QStringLiteral("CC")); });
  column->addWidget(pad);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("timecardTipCancel");
  buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName("timecardTipSave");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  // Gives the label its first text, so it has to come after amount_ is created.
  setCents(cents_);
}

// Pads the cents to two digits: 1205 shows as "$12.05" and 7 as "$0.07".
QString TimecardTipDialog::amountText() const {
  return QStringLiteral("$%1.%2").arg(cents_ / 100).arg(cents_ % 100, 2, 10, QLatin1Char('0'));
}

void TimecardTipDialog::setCents(std::int64_t cents) {
  cents_ = std::clamp<std::int64_t>(cents, 0, kMaxCents);
  amount_->setText(amountText());
}

// Digits enter from the right, as on a till: with 123 cents shown, "4" gives 1234 ($12.34), and
// backspace divides by ten and returns to 123. Text that is neither a single digit nor one of the
// two special keys changes nothing.
void TimecardTipDialog::press(const QString& key) {
  if (key == QStringLiteral("\u2190")) {
    setCents(cents_ / 10);
  } else if (key == QStringLiteral("CC")) {
    setCents(0);
  } else if (key.size() == 1 && key[0].isDigit()) {
    // A digit past the limit leaves the amount where it was.
    const std::int64_t next = cents_ * 10 + key[0].digitValue();
    setCents(next > kMaxCents ? cents_ : next);
  }
}

// ---- the report ----

TimecardRangeReport::TimecardRangeReport(TimecardRangeDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("timecardRangeReport"));
  end_ = now();
  // 518400 seconds are six days, so with both ends included the first range covers seven dates:
  // ending on the 10th, it starts on the 4th.
  start_ = end_.addSecs(-518400);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* bar = new QHBoxLayout;
  range_ = new QPushButton(this);
  range_->setObjectName(QStringLiteral("timecardRange"));
  ui::setRole(range_, "chip");
  QFont bold = range_->font();
  bold.setBold(true);
  range_->setFont(bold);
  refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
  refresh_->setObjectName(QStringLiteral("timecardRefresh"));
  print_ = new QPushButton(iconGlyph(QStringLiteral("print")) + QStringLiteral("  Print"), this);
  print_->setObjectName(QStringLiteral("timecardPrint"));
  for (QPushButton* b : {refresh_, print_}) ui::setRole(b, "tonal");
  bar->addWidget(range_);
  bar->addStretch(1);
  bar->addWidget(refresh_);
  bar->addWidget(print_);
  column->addLayout(bar);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("timecardSummary"));
  summary_->setTextFormat(Qt::RichText);
  const ui::Palette& p = ui::paletteOf(this);
  summary_->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:10px;padding:10px 14px;}")
                              .arg(ui::css(p.outlineVariant)));
  column->addWidget(summary_);
  bodyLayout_ = new QVBoxLayout;
  column->addLayout(bodyLayout_, 1);
  connect(range_, &QPushButton::clicked, this, [this] { runDetached(_pickRange()); });
  connect(refresh_, &QPushButton::clicked, this, [this] { runDetached(_load()); });
  connect(print_, &QPushButton::clicked, this, [this] { runDetached(_print()); });
  // Has to stay last: rebuild writes to the buttons, the summary and bodyLayout_ created above.
  // Nothing is read from the store yet; that waits for showEvent or a direct call of _load.
  rebuild();
}

// The caller can supply the clock through the context; without one the system time is used. Range,
// open-entry durations and save stamps all take their time from here.
QDateTime TimecardRangeReport::now() const {
  return deps_.context.now ? deps_.context.now() : QDateTime::currentDateTime();
}

// Runs deps_.complete at most once, at the first load or save instead of at construction. The flag
// is set before the call, so a callback that leads back here does not start it a second time.
void TimecardRangeReport::ensureDeps() {
  if (completed_) return;
  completed_ = true;
  if (deps_.complete) deps_.complete(this, deps_);
}

// Only the first show starts a load. Hiding the report and showing it again keeps the rows it has
// until Refresh, a new range or a save reads them anew.
void TimecardRangeReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void TimecardRangeReport::snack(const QString& text) {
  if (deps_.context.snack) deps_.context.snack(text, 4000);
}

// Serves as label, as the range line in print and, through rowsOf_, as the identity of the loaded
// range. Only the dates count, so two ranges that differ just in time of day are the same one.
QString TimecardRangeReport::rangeText() const {
  return start_.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" ~ ") + end_.toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<> TimecardRangeReport::_load() {
  ensureDeps();
  QPointer<TimecardRangeReport> self(this);
  // Loads can overlap, for example when a new range is picked while another is still being read.
  // Each takes the next number, and after the wait only the latest may touch the state, so a slow
  // older answer cannot replace a newer one.
  const int generation = ++generation_;
  loading_ = true;
  error_.reset();
  rebuild();
  TimecardRangeRead read;
  if (deps_.rows) {
    read = co_await deps_.rows->readRange(deps_.context.storeId, start_.toString("yyyy-MM-dd").toStdString(),
                                          end_.toString("yyyy-MM-dd").toStdString());
  } else {
    read.error = QStringLiteral("no backend");
  }
  // self is tested first because generation_ belongs to the widget and cannot be read once that is
  // destroyed. An outdated load leaves loading_ set, since the newer load clears it when it ends.
  if (!self || generation != generation_) co_return;
  if (read.ok) {
    // One moment is used for all rows and kept in loadedAt_, so that employeeDetail measures open
    // entries against the same time as the totals.
    const QDateTime at = now();
    loadedAt_ = at;
    std::vector<_TimecardDayRow> rows;
    for (const Json& row : read.rows) rows.push_back(_TimecardDayRow::fromJson(row, deps_.context.storeId, at));
    rows_ = std::move(rows);
    rowsOf_ = rangeText();
    _recomputeAgg();
  } else {
    // When the failed read was for the range already held, the rows stay and the summary keeps its
    // figures, while the body shows the error with Retry.
    error_ = read.error;
    // Another range's employees would read as this range's in the summary.
    if (rowsOf_ != rangeText()) {
      rows_.clear();
      _recomputeAgg();
    }
  }
  loading_ = false;
  rebuild();
  emit loaded();
}

QCoro::Task<> TimecardRangeReport::_pickRange() {
  QPointer<TimecardRangeReport> self(this);
  const QDate today = now().date();
  const auto picked = co_await kestrio::pickDateRange(this, DateRange{start_.date(), end_.date()},
                                                      today.addDays(-365), today.addDays(365));
  // The report may be gone by the time the picker closes, and an empty result means no range was
  // chosen; in both cases the current range stays and nothing is loaded.
  if (!self || !picked) co_return;
  co_await setRange(picked->start, picked->end);
}

QCoro::Task<> TimecardRangeReport::setRange(QDate start, QDate end) {
  // Covers both days in full, from 00:00:00 to 23:59:59. The same date twice is therefore a valid
  // range of one day.
  start_ = QDateTime(start, QTime(0, 0));
  end_ = QDateTime(end, QTime(23, 59, 59));
  co_await _load();
}

void TimecardRangeReport::_recomputeAgg() {
  // Rebuilds employees_ from nothing, so it can be run again after a change without counting
  // twice. The map orders by employee id, which the stable sort below keeps between equal names,
  // so the list does not jump about from one load to the next.
  std::map<QString, _EmployeeAgg> byId;
  std::map<QString, std::set<QString>> dates;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const _TimecardDayRow& r = rows_[i];
    auto [it, fresh] = byId.try_emplace(r.employeeId);
    _EmployeeAgg& e = it->second;
    if (fresh) {
      e.employeeId = r.employeeId;
      e.name = _employeeName(r.dayData, r.employeeId, deps_.context.store);
    }
    // Days are counted as distinct dates, while shifts counts entries: two rows of one date with 2
    // and 1 entries give 1 day and 3 shifts.
    dates[r.employeeId].insert(r.ymd);
    // Stores the position in rows_, not a copy, and employeeDetail looks the row up through it.
    // The positions are valid only until rows_ is replaced.
    e.rowsByDate[r.ymd] = i;
    e.totalMinutes += r.minutes;
    e.shifts += static_cast<int>(r.entries.size());
    e.openDays += r.hasOpen ? 1 : 0;
    e.cashierTips += r.cashierTip;
  }
  std::vector<_EmployeeAgg> list;
  for (auto& [id, e] : byId) {
    e.days = static_cast<int>(dates[id].size());
    list.push_back(std::move(e));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const _EmployeeAgg& a, const _EmployeeAgg& b) { return a.name.toLower() < b.name.toLower(); });
  employees_ = std::move(list);
}

void TimecardRangeReport::tapEmployee(const QString& employeeId) {
  // The first tap on an employee selects the line and closes whatever was open; a second tap opens
  // the details and a third closes them. Thus at most one employee is expanded.
  if (selected_ != employeeId) {
    selected_ = employeeId;
    expanded_.reset();
  } else {
    expanded_ = expanded_ ? std::nullopt : std::optional<QString>(employeeId);
  }
  rebuild();
}

QCoro::Task<> TimecardRangeReport::_editEntry(std::size_t rowIndex, std::size_t entryIndex) {
  if (rowIndex >= rows_.size() || entryIndex >= rows_[rowIndex].entries.size()) co_return;
  QPointer<TimecardRangeReport> self(this);
  const _TimecardDayRow& row = rows_[rowIndex];
  QPointer<TimecardEntryDialog> dialog = new TimecardEntryDialog(
      QStringLiteral("Edit Entry (%1 %2)").arg(row.employeeId, row.ymd), row.entries[entryIndex], this);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return;
  // Copied out before deleteLater, since the fields belong to the dialog.
  const QStringList typed{dialog->start()->text(), dialog->end()->text(), dialog->note()->toPlainText()};
  dialog->deleteLater();
  if (!self || result != QDialog::Accepted) co_return;
  // The indexes are checked again because a load may have replaced rows_ while the dialog was
  // open. The entry is likewise fetched anew instead of using the row reference from before the
  // wait.
  if (rowIndex >= rows_.size() || entryIndex >= rows_[rowIndex].entries.size()) co_return;
  Json entry = rows_[rowIndex].entries[entryIndex];
  // entry is a copy, so a refusal only shows its message and leaves rows_ untouched.
  if (auto refused = applyEntryEdit(entry, typed[0], typed[1], typed[2])) {
    snack(*refused);
    co_return;
  }
  rows_[rowIndex].entries[entryIndex] = std::move(entry);
  co_await _saveDayRow(rowIndex);
}

// Follows the course of _editEntry, with the tip as the value: dollars are turned into cents for
// the dialog and back afterwards. llround matters here, because 19.99 * 100 comes out just below
// 1999 in floating point and plain truncation would show $19.98.
QCoro::Task<> TimecardRangeReport::_editCashierTip(std::size_t rowIndex) {
  if (rowIndex >= rows_.size()) co_return;
  QPointer<TimecardRangeReport> self(this);
  const _TimecardDayRow& row = rows_[rowIndex];
  QPointer<TimecardTipDialog> dialog = new TimecardTipDialog(
      QStringLiteral("Cashier Tip (%1 %2)").arg(row.employeeId, row.ymd), std::llround(row.cashierTip * 100), this);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return;
  const std::optional<std::int64_t> cents = dialog->cents();
  dialog->deleteLater();
  if (!self || result != QDialog::Accepted || !cents || rowIndex >= rows_.size()) co_return;
  rows_[rowIndex].cashierTip = static_cast<double>(*cents) / 100.0;
  co_await _saveDayRow(rowIndex);
}

QCoro::Task<> TimecardRangeReport::_saveDayRow(std::size_t rowIndex) {
  ensureDeps();
  if (rowIndex >= rows_.size()) co_return;
  QPointer<TimecardRangeReport> self(this);
  // This reference is used only before the co_await. A load that ends during the write replaces
  // rows_ and would leave it dangling, so the row is looked up by index again afterwards.
  const _TimecardDayRow& r = rows_[rowIndex];
  const StoreContext* store = deps_.context.store;
  // Starts from the loaded day and overwrites only the keys below, which keeps everything else
  // stored with it. The tip is written as text with two decimals, so 12.5 becomes "12.50", a form
  // fromJson reads back.
  Json day = r.dayData.is_object() ? r.dayData : Json::object();
  day["cashier_tip"] = QString::number(r.cashierTip, 'f', 2).toStdString();
  Json entries = Json::array();
  for (const Json& e : r.entries) entries.push_back(e);
  day["data"] = std::move(entries);
  day["ts"] = now().toString(kTimecardRangeStamp).toStdString();
  const std::string server = store && store->server() ? store->server()->toStdString() : std::string();
  day["modifier"] = server;
  day["user_id"] = server;
  day["station"] = store && store->station() ? store->station()->toStdString() : std::string();
  day["service_time"] = r.ymd.toStdString();
  // day is copied into the row here, since the row is moved into the write while day is still
  // needed to update rows_ on success. A missing filter_key is built from store and date, for
  // example "s1:2024-05-01", and an empty status or source falls back to "open" or "pos".
  Json row{{"store_id", r.storeId.toStdString()},
           {"employee_id", r.employeeId.toStdString()},
           {"y_m_d", r.ymd.toStdString()},
           {"filter_key", (r.filterKey ? *r.filterKey : r.storeId + QLatin1Char(':') + r.ymd).toStdString()},
           {"data", day},
           {"status", r.status.isEmpty() ? std::string("open") : r.status.toStdString()},
           {"source", r.source.isEmpty() ? std::string("pos") : r.source.toStdString()}};
  // The write holds only while the stored row is the one this report loaded.
  Json read{{"updated_at", r.updatedAt}};
  TimecardDayWriteResult written;
  if (deps_.rows) {
    written = co_await deps_.rows->writeIfUnchanged(std::move(row), std::move(read));
  } else {
    written.error = QStringLiteral("no backend");
  }
  if (!self) co_return;
  switch (written.outcome) {
    case TimecardDayWrite::written: {
      // Brings the row in memory up to what was just stored before reloading, so that if the
      // reload fails the summary still reflects the saved day.
      if (rowIndex < rows_.size()) {
        _TimecardDayRow& kept = rows_[rowIndex];
        kept.dayData = std::move(day);
        loadedAt_ = now();
        kept.minutes = _totalMinutes(kept.entries, loadedAt_);
        kept.hasOpen = _hasOpen(kept.entries);
      }
      _recomputeAgg();
      rebuild();
      // Read again for the new stamp, so a second edit of the day is guarded too.
      co_await _load();
      break;
    }
    case TimecardDayWrite::changedMeanwhile:
      // Nothing was written. Loading again replaces the refused edit with the day as it is stored
      // now, and with its current updated_at, so the user can repeat the correction on top of it.
      snack(QStringLiteral("Save failed: the day changed on another station"));
      co_await _load();
      break;
    case TimecardDayWrite::failed:
      snack(QStringLiteral("Save failed: ") + written.error);
      break;
  }
}

QCoro::Task<> TimecardRangeReport::_print() {
  // Leaves silently on a load error or an empty list, for which rebuild disables the button
  // anyway; only a missing store is reported to the user.
  if (error_) co_return;
  if (!deps_.context.store || employees_.empty()) {
    if (!deps_.context.store) snack(QStringLiteral("No receipt printer configured"));
    co_return;
  }
  QPointer<TimecardRangeReport> self(this);
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Timecard report sent to printer");
  // Without a station no receipt row is looked up.
  request.lookup = deps_.context.store->station() ? ReportStationLookup::station1WhenNone : ReportStationLookup::none;
  request.transport = deps_.context.printerTransport;
  request.now = deps_.context.now;
  // Captures copies of the list and the range text, not this, because the builder is called from
  // within printReport and a load or a new range may change the members meanwhile.
  std::function<QString(const ReportPrintContext&)> build = [employees = employees_,
                                                             range = rangeText()](const ReportPrintContext& context) {
    return _buildPrintableTimecardRange(employees, range, context);
  };
  const QString message = co_await printReport(*deps_.context.store, std::move(build), std::move(request));
  if (self) snack(message);
}

// ---- the screen ----

void TimecardRangeReport::rebuild() {
  // Redraws everything from the members and is called after each change to them. The fixed widgets
  // are updated in place, while the body is thrown away and built anew in one of four forms:
  // loading, error, empty or the list.
  range_->setText(QStringLiteral("\U0001F4C5  ") + rangeText());
  refresh_->setEnabled(!loading_);
  // After a failed load the list held is that of the earlier range, not of the range shown.
  print_->setEnabled(!loading_ && !error_ && !employees_.empty());
  std::int64_t minutes = 0;
  int open = 0;
  for (const auto& e : employees_) {
    minutes += e.totalMinutes;
    open += e.openDays > 0;
  }
  summary_->setText(QStringLiteral("<b>Employees</b>&nbsp; %1 &nbsp;&nbsp;&nbsp;&nbsp; <b>Open</b>&nbsp; %2 "
                                   "&nbsp;&nbsp;&nbsp;&nbsp; <b>Total Hours</b>&nbsp; %3")
                        .arg(employees_.size())
                        .arg(open)
                        .arg(_formatDuration(minutes)));
  if (body_) {
    // The click that leads here may come from a button inside the old body, such as an employee
    // line or Retry, so the body must outlive the signal and is not deleted at once. Hiding it
    // first keeps it from showing beside the new one until then.
    body_->hide();
    body_->deleteLater();
  }
  const ui::Palette& p = ui::paletteOf(this);
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  if (loading_) {
    auto* busy = new QLabel(QStringLiteral("Loading..."), body_);
    busy->setObjectName(QStringLiteral("timecardLoading"));
    busy->setAlignment(Qt::AlignCenter);
    column->addWidget(busy, 1);
  } else if (error_) {
    auto* text = new QLabel(QStringLiteral("\u26A0  ") + *error_, body_);
    text->setObjectName(QStringLiteral("timecardError"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(ui::css(p.error)));
    auto* retry = new QPushButton(QStringLiteral("Retry"), body_);
    retry->setObjectName(QStringLiteral("timecardRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(_load()); });
    column->addStretch(1);
    column->addWidget(text);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (employees_.empty()) {
    auto* empty = new QLabel(QStringLiteral("No timecard rows"), body_);
    empty->setObjectName(QStringLiteral("timecardEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty, 1);
  } else {
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const auto& e : employees_) {
      list->addWidget(employeeLine(e, inner));
      if (expanded_ == e.employeeId) {
        QWidget* detail = employeeDetail(e, inner);
        list->addWidget(detail);
        // Slides the details open by raising their maximum height from 0. The last value stays as
        // the limit afterwards, hence the 400 on top of the size hint: a hint of 200 ends at 600.
        // The animation is a child of detail, so a redraw in the middle of it ends both together.
        auto* grow = new QPropertyAnimation(detail, "maximumHeight", detail);
        grow->setDuration(180);
        grow->setStartValue(0);
        grow->setEndValue(detail->sizeHint().height() + 400);
        grow->start(QAbstractAnimation::DeleteWhenStopped);
      }
      auto* divider = new QWidget(inner);
      divider->setFixedHeight(1);
      divider->setAttribute(Qt::WA_StyledBackground);
      divider->setStyleSheet(QStringLiteral("background:%1;").arg(ui::css(p.outlineVariant)));
      list->addWidget(divider);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
  }
  bodyLayout_->addWidget(body_, 1);
}

QWidget* TimecardRangeReport::employeeLine(const _EmployeeAgg& e, QWidget* parent) {
  const ui::Palette& p = ui::paletteOf(this);
  const bool selected = selected_ == e.employeeId;
  auto* line = new QPushButton(parent);
  line->setObjectName(QStringLiteral("timecardEmployee_") + e.employeeId);
  line->setFlat(true);
  line->setMinimumHeight(52);
  line->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:0;background:%1;}")
                          .arg(selected ? ui::css(ui::withAlpha(p.primaryContainer, 0.4)) : QStringLiteral("transparent")));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(10, 6, 10, 6);
  auto* check = new QLabel(selected ? QStringLiteral("\u2714") : QString(), line);
  check->setFixedWidth(18);
  row->addWidget(check);
  auto* name = new QLabel(e.name, line);
  QFont f = name->font();
  f.setBold(true);
  name->setFont(f);
  // Ignoring the text's own width lets a long name be cut off inside its stretch space instead of
  // pushing the pills out of the line.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name, 1);
  const bool open = e.openDays > 0;
  row->addWidget(timecardRangePill(QStringLiteral("%1 open").arg(e.openDays, 2, 10, QLatin1Char('0')),
                                   open ? p.errorContainer : p.primaryContainer,
                                   open ? p.onErrorContainer : p.onPrimaryContainer, line));
  row->addWidget(timecardRangePill(QStringLiteral("%1 shifts").arg(e.shifts, 2, 10, QLatin1Char('0')),
                                   p.surfaceContainerHigh, p.onSurface, line));
  row->addWidget(timecardRangePill(QStringLiteral("%1 days").arg(e.days, 2, 10, QLatin1Char('0')),
                                   p.surfaceContainerHigh, p.onSurface, line));
  row->addWidget(timecardRangePill(_formatDuration(e.totalMinutes), p.surfaceContainerHigh, p.onSurface, line));
  row->addWidget(new QLabel(expanded_ == e.employeeId ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"), line));
  // Lets clicks on the labels go through to the button beneath them. It acts on the labels that
  // exist at this point, so any new label must be added before it.
  for (QLabel* l : line->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The id is copied for the handler because e refers into employees_, which the next
  // _recomputeAgg replaces.
  const QString id = e.employeeId;
  connect(line, &QPushButton::clicked, this, [this, id] { tapEmployee(id); });
  return line;
}

QWidget* TimecardRangeReport::employeeDetail(const _EmployeeAgg& e, QWidget* parent) {
  const ui::Palette& p = ui::paletteOf(this);
  auto* detail = new QWidget(parent);
  detail->setObjectName(QStringLiteral("timecardDetail"));
  auto* column = new QVBoxLayout(detail);
  column->setContentsMargins(36, 6, 12, 12);
  column->addWidget(new QLabel(QStringLiteral("<b>Cashier Tip</b>&nbsp; %1 &nbsp;&nbsp;&nbsp; <b>Open Days</b>&nbsp; %2")
                                   .arg(timecardRangeMoney(e.cashierTips))
                                   .arg(e.openDays),
                               detail));
  // rowsByDate is ordered by its text key, and with yyyy-MM-dd that is also the order of the
  // dates. If two rows share a date, the later one in rows_ is the one listed.
  for (const auto& [ymd, index] : e.rowsByDate) {
    const _TimecardDayRow& r = rows_[index];
    auto* card = new QFrame(detail);
    card->setObjectName(QStringLiteral("timecardDay"));
    card->setStyleSheet(QStringLiteral("#timecardDay{border:1px solid %1;border-radius:10px;}").arg(ui::css(p.outlineVariant)));
    auto* c = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    auto* date = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp; %2").arg(ymd, _formatDuration(r.minutes)), card);
    head->addWidget(date);
    if (r.hasOpen) head->addWidget(timecardRangePill(QStringLiteral("OPEN"), p.errorContainer, p.onErrorContainer, card));
    head->addStretch(1);
    head->addWidget(new QLabel(QStringLiteral("Cashier Tip: ") + timecardRangeMoney(r.cashierTip), card));
    auto* edit = new QPushButton(QStringLiteral("Edit"), card);
    edit->setObjectName(QStringLiteral("timecardTipEdit"));
    ui::setRole(edit, "text");
    // The handlers keep positions in rows_ rather than references. A load redraws the body after
    // replacing the rows, and the edit methods check the bounds once more.
    connect(edit, &QPushButton::clicked, this, [this, index] { runDetached(_editCashierTip(index)); });
    head->addWidget(edit);
    c->addLayout(head);
    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(ui::css(p.outlineVariant)));
    c->addWidget(divider);
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      const Json& entry = r.entries[i];
      const QString end = timecardRangeText(entry, "end").trimmed();
      auto* line = new QHBoxLayout;
      auto* texts = new QVBoxLayout;
      texts->addWidget(new QLabel(timecardRangeText(entry, "start") + QStringLiteral("  \u2192  ") +
                                      (end.isEmpty() ? QStringLiteral("OPEN") : timecardRangeText(entry, "end")),
                                  card));
      // Measured against loadedAt_ and not the present time, so an open entry's duration agrees
      // with the day total above it, however long the report has been on screen.
      auto* own = new QLabel(_formatDuration(_totalMinutes({entry}, loadedAt_)), card);
      own->setStyleSheet(QStringLiteral("color:%1;").arg(ui::css(p.onSurfaceVariant)));
      texts->addWidget(own);
      const QString note = timecardRangeText(entry, "note").trimmed();
      if (!note.isEmpty()) texts->addWidget(new QLabel(QStringLiteral("Note: ") + note, card));
      line->addLayout(texts, 1);
      auto* pen = new QToolButton(card);
      pen->setObjectName(QStringLiteral("timecardEntryEdit"));
      ui::setRole(pen, "icon");
      pen->setText(QStringLiteral("\u270E"));
      pen->setToolTip(QStringLiteral("Edit entry"));
      connect(pen, &QToolButton::clicked, this, [this, index, i] { runDetached(_editEntry(index, i)); });
      line->addWidget(pen);
      c->addLayout(line);
    }
    column->addWidget(card);
  }
  return detail;
}

}  // namespace kestrio::reports
