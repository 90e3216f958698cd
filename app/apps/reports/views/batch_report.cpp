/*
 * Runs a batch close on a store's terminals from a table of stations and shows its log, with a
 * second window that lists the stored results of one day. BatchReport makes its EcrBatch late, in
 * ensureBatch, and leaves the run's state there: clicks go to the batch, its changed signal comes
 * back to redraw, and the table model asks it for selection and status while painting. The history
 * dialog works from its own date, rows, error and selection: these are set first, then rebuild
 * makes the content anew from them. Its loads are coroutines and carry a number that tells a late
 * answer from the current one.
 */
#include "app/apps/reports/views/batch_report.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_unsettled.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/services/terminal/ecr_register_backend.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

const QString kBatchReportTag = QStringLiteral("Batch Report");
constexpr int kBatchReportCheckColumn = 48;

// A string comes back without its JSON quotes and other types as their JSON text, so "7" and 7
// both give 7. Missing and null give an empty text, the same as a stored empty string; callers
// that must tell these apart ask batchReportHas first.
QString batchReportText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// A null counts as missing, an empty string as present. The contains test has to come before
// map[key], as reading an absent key of a const object is undefined.
bool batchReportHas(const Json& map, const char* key) {
  return map.is_object() && map.contains(key) && !map[key].is_null();
}

// Returns a reference into the row itself, or to one static empty object when there is no usable
// "data", so callers can look up keys without a check. The row must outlive the result; don't pass
// a temporary and keep the reference.
const Json& batchReportData(const Json& row) {
  static const Json kEmpty = Json::object();
  return row.is_object() && row.contains("data") && row["data"].is_object() ? row["data"] : kEmpty;
}

// Strict on purpose of display: a missing flag, the text "true" or the number 1 all read as a
// failed batch; just the boolean true is a success.
bool batchReportSuccess(const Json& row) {
  const Json& data = batchReportData(row);
  return data.contains("success") && data["success"].is_boolean() && data["success"].get<bool>();
}

// Plain text format keeps a terminal's or host's message literal: without it Qt guesses the
// format, and a text with tags in it would be drawn as markup.
QLabel* batchReportLabel(const QString& text, QWidget* parent, int points = 13, bool semiBold = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPointSize(points);
  if (semiBold) f.setWeight(QFont::DemiBold);
  label->setFont(f);
  return label;
}

QLabel* batchReportColored(const QString& text, const QColor& color, QWidget* parent, int points = 13) {
  QLabel* label = batchReportLabel(text, parent, points);
  label->setStyleSheet(QStringLiteral("color:%1;").arg(ui::css(color)));
  return label;
}

QWidget* batchReportDivider(QWidget* parent, bool vertical = false) {
  auto* line = new QWidget(parent);
  ui::setRole(line, vertical ? "vdivider" : "divider");
  // Has a bare widget paint the background its style sheet sets; the line consists of nothing
  // else.
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(ui::css(ui::paletteOf(parent).outlineVariant)));
  if (vertical)
    line->setFixedWidth(1);
  else
    line->setFixedHeight(1);
  return line;
}

}  // namespace

// What the store doesn't provide stays at its default in the result. Without a backend, or with
// one that has no batchResultsByDate, loadResults stays empty, and the history then reports "no
// backend" in place of a list.
BatchReportDeps BatchReportDeps::fromStore(StoreProviders& providers, StoreTaskOwner* tasks) {
  BatchReportDeps d;
  d.store = providers.read<StoreContext>();
  d.tasks = tasks;
  d.orders = providers.read<OrderSession>();
  d.recorder = providers.read<PaymentRecorder>();
  if (auto* link = providers.read<StoreTerminalLink>()) d.messenger = &link->messenger();
  if (auto* backend = providers.read<EcrRegisterBackend>()) {
    d.insertRow = backend->insertBatchResult;
    if (auto load = backend->batchResultsByDate) {
      // The captured load lives in the function object, not in the coroutine. It is used for the
      // call and not after the co_await, where the code touches the local answer alone; keep it
      // so, as the function object may be gone by then.
      d.loadResults = [load](std::string storeId, std::string ymd) -> QCoro::Task<BatchResultsAnswer> {
        EcrRegisterBackend::BatchResults got = co_await load(std::move(storeId), std::move(ymd));
        co_return BatchResultsAnswer{std::move(got.rows), std::move(got.error)};
      };
    }
  }
  return d;
}

// ---- the station table ----

BatchStationModel::BatchStationModel(QObject* parent) : QAbstractTableModel(parent) {}

// The batch is borrowed, not owned. A null batch is allowed and leaves the table empty.
void BatchStationModel::setBatch(const EcrBatch* batch) {
  batch_ = batch;
  reload();
}

// Sends no change signal, so set the tints before a view shows the model, as the report's
// constructor does. A colour left invalid is skipped in data, and the view's own colour shows.
void BatchStationModel::setTints(QColor primaryContainer, QColor stripe, QColor muted, QColor error, QColor primary) {
  container_ = primaryContainer;
  stripe_ = stripe;
  muted_ = muted;
  error_ = error;
  primary_ = primary;
}

// Takes a snapshot of ids, addresses and ports. Settings that change later don't show until the
// next call, which is why the select and start actions reload first. Selection and progress aren't
// part of the snapshot; data asks the batch for them.
void BatchStationModel::reload() {
  beginResetModel();
  rows_.clear();
  // Fetched once, so the rows of one reload come from the same settings.
  const Json settings = batch_ ? batch_->stationSettings() : Json::object();
  for (const std::string& id : batch_ ? batch_->stationIds() : std::vector<std::string>()) {
    Row r;
    r.id = id;
    r.ip = EcrBatch::stationIp(settings, id);
    // The default stands unless the station's settings hold a port that isn't blank. A port stored
    // as the number 10010 or as the text "10010" gives the same row.
    r.port = "10009";
    if (settings.is_object() && settings.contains(id) && settings[id].is_object()) {
      const QString port = batchReportText(settings[id], "port");
      if (!port.isEmpty()) r.port = port.toStdString();
    }
    rows_.push_back(std::move(r));
  }
  endResetModel();
}

// A table has no children, so a valid parent gets zero rows; the same holds for the columns.
int BatchStationModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int BatchStationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

// The five labels go with the column numbers used in data, with columnCount and with the last
// column redraw signals; a new column has to be added in each of these places.
QVariant BatchStationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kLabels[] = {"", "Station", "IP Address", "Port", "Status"};
  return section >= 0 && section < 5 ? QString::fromLatin1(kLabels[section]) : QVariant();
}

// During a run the rows lose even the enabled flag, so the whole table looks inactive and the
// selection can't be changed under the batch.
Qt::ItemFlags BatchStationModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (batch_ && batch_->isBatching()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Selection and the current station are read from the batch at each call, so a dataChanged signal
// is enough to bring a row up to date; no reload is needed.
QVariant BatchStationModel::data(const QModelIndex& index, int role) const {
  if (!batch_ || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  const bool current = batch_->currentStation() == r.id;
  const bool selected = batch_->selectedStations().contains(r.id);
  switch (role) {
    case Qt::CheckStateRole:
      if (index.column() == 0) return selected ? Qt::Checked : Qt::Unchecked;
      // An invalid value for the other columns keeps the view from drawing a check box there.
      return {};
    case Qt::DisplayRole:
      switch (index.column()) {
        case 1: return QString::fromStdString(r.id);
        case 2: return r.ip.empty() ? QStringLiteral("-") : QString::fromStdString(r.ip);
        case 3: return QString::fromStdString(r.port);
        case 4:
          // Being under way comes before the address test, so the current station reads
          // "Processing..." even when its row has no IP.
          if (current) return QStringLiteral("Processing...");
          return r.ip.empty() ? QStringLiteral("No IP") : QStringLiteral("Ready");
        default: return {};
      }
    case Qt::ForegroundRole:
      if (index.column() == 4) {
        if (current) return primary_.isValid() ? QVariant(primary_) : QVariant();
        if (r.ip.empty()) return error_.isValid() ? QVariant(error_) : QVariant();
        return muted_.isValid() ? QVariant(muted_) : QVariant();
      }
      if (index.column() == 2 && r.ip.empty() && muted_.isValid()) return muted_;
      return {};
    case Qt::BackgroundRole:
      // The station under way strongly, a selected one lightly, then a stripe.
      if (current && container_.isValid()) return ui::withAlpha(container_, 0.5);
      if (selected && container_.isValid()) return ui::withAlpha(container_, 0.2);
      // Rows count from 0, so the stripe falls on the second, fourth and so on. A selected row in
      // one of these places has already returned its own tint above.
      if (index.row() % 2 == 1 && stripe_.isValid()) return stripe_;
      return {};
    default:
      return {};
  }
}

// ---- the report ----

BatchReport::BatchReport(QString storeId, BatchReportDeps deps, Registration registration, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  // No batch exists at this point: the widgets are built over an empty model, and the batch is
  // made on the first show, click or timer call that needs it.
  setObjectName(QStringLiteral("batchReport"));
  model_ = new BatchStationModel(this);
  const ui::Palette& p = ui::paletteOf(this);
  model_->setTints(p.primaryContainer, ui::withAlpha(p.surfaceVariant, 0.3), p.onSurfaceVariant, p.error, p.primary);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* head = new QHBoxLayout;
  auto* title = batchReportLabel(QStringLiteral("PAX Terminals"), this, 16, true);
  head->addWidget(title);
  selectAll_ = new QPushButton(QStringLiteral("\u2611  Select All"), this);
  selectAll_->setObjectName(QStringLiteral("batchSelectAll"));
  deselectAll_ = new QPushButton(QStringLiteral("\u2610  Deselect All"), this);
  deselectAll_->setObjectName(QStringLiteral("batchDeselectAll"));
  for (QPushButton* button : {selectAll_, deselectAll_}) {
    ui::setRole(button, "text");
    head->addWidget(button);
  }
  head->addStretch(1);
  start_ = new QPushButton(this);
  start_->setObjectName(QStringLiteral("batchStart"));
  ui::setRole(start_, "filled");
  start_->setMinimumHeight(40);
  head->addWidget(start_);
  column->addLayout(head);
  connect(selectAll_, &QPushButton::clicked, this, &BatchReport::_selectAll);
  connect(deselectAll_, &QPushButton::clicked, this, &BatchReport::_deselectAll);
  connect(start_, &QPushButton::clicked, this, &BatchReport::_startBatch);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("batchStations"));
  table_->setModel(model_);
  table_->setFixedHeight(200);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(false);
  table_->verticalHeader()->hide();
  table_->setFocusPolicy(Qt::NoFocus);
  QHeaderView* header = table_->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont headerFont = header->font();
  headerFont.setPointSize(12);
  headerFont.setWeight(QFont::DemiBold);
  header->setFont(headerFont);
  // The check box column keeps its width while the other four share what is left of the table.
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->resizeSection(0, kBatchReportCheckColumn);
  for (int c = 1; c < 5; ++c) header->setSectionResizeMode(c, QHeaderView::Stretch);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setStyleSheet(QStringLiteral("QTableView{background:%1;color:%2;border:1px solid %3;border-radius:8px;}"
                                       "QHeaderView::section{background:%1;color:%4;border:none;"
                                       "border-bottom:1px solid %3;padding:6px 4px;}")
                            .arg(ui::css(p.surface), ui::css(p.onSurface), ui::css(p.outlineVariant),
                                 ui::css(p.onSurfaceVariant)));
  table_->verticalHeader()->setDefaultSectionSize(36);
  // A click in whichever column toggles the row's station. The view sits directly on the model
  // with no sorting in between, so the view's row number is also the index into rows().
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (ensureBatch().isBatching() || !index.isValid()) return;
    _toggleStation(model_->rows()[static_cast<std::size_t>(index.row())].id);
  });
  column->addWidget(table_);

  column->addWidget(batchReportLabel(QStringLiteral("Batch Results"), this, 14, true));
  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("batchLog"));
  log_->setReadOnly(true);
  log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  log_->setPlaceholderText(QStringLiteral("Batch results will appear here..."));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(13);
  log_->setFont(mono);
  log_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;}")
                          .arg(ui::css(p.surfaceContainerLow), ui::css(p.onSurface), ui::css(p.outlineVariant)));
  column->addWidget(log_, 1);

  // With no batch yet this sets the start button's text and returns.
  redraw();
  // Whoever registers may hold the two actions longer than the report lives, so they go through a
  // QPointer and do nothing once it is gone.
  if (registration) {
    QPointer<BatchReport> self(this);
    registration(
        this,
        [self] {
          if (self) self->_showBatchHistory();
        },
        [self] {
          if (self) self->_printBatchLog();
        });
  }
  // After the first frame, as the stations' settings may still be arriving.
  QPointer<BatchReport> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->_selectAllWithIp();
  });
}

BatchReport::~BatchReport() = default;

// Makes the batch on the first call and returns the same one after that. The methods that use the
// batch come through here, so none depends on the show event having come first.
EcrBatch& BatchReport::ensureBatch() {
  if (batch_) return *batch_;
  // Runs before the fields are copied below, so what it fills into deps_ reaches the batch. A
  // later change to deps_ doesn't, since the batch keeps its own copies.
  if (deps_.complete) deps_.complete(this, deps_);
  EcrBatchDeps b;
  b.store = deps_.store;
  b.messenger = deps_.messenger;
  b.insertRow = deps_.insertRow;
  // Set only when there is one, so that an empty function doesn't replace the default clock of
  // EcrBatchDeps.
  if (deps_.clock) b.clock = deps_.clock;
  b.snack = deps_.snack;
  b.printerTransport = deps_.printerTransport;
  // Works on b, so it has to come before b is moved into the batch.
  if (deps_.orders) askAboutUnsettled(b, deps_.orders, deps_.recorder, deps_.store, this);
  // The report is the batch's QObject parent and deletes it; the model just borrows the pointer.
  batch_ = new EcrBatch(std::move(b), this);
  connect(batch_, &EcrBatch::changed, this, &BatchReport::redraw);
  connect(batch_, &EcrBatch::logAppended, this, [this] {
    // After the frame that shows the new line.
    QPointer<BatchReport> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->scrollLogToEnd();
    });
  });
  // The model gets its rows before the redraw, which signals a change for the rows it finds.
  model_->setBatch(batch_);
  redraw();
  return *batch_;
}

// Comes again each time the report is shown; from the second time on the batch is already there
// and nothing changes.
void BatchReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureBatch();
}

// Follows the batch's changed signal and is also called directly. It brings buttons, log and rows
// in line with the batch and can run at any time, as it changes nothing in the batch itself.
void BatchReport::redraw() {
  if (!batch_) {
    start_->setText(QStringLiteral("\u25B6  Start Batch"));
    return;
  }
  const bool running = batch_->isBatching();
  start_->setText(running ? QStringLiteral("Batching...")
                          : QStringLiteral("\u25B6  Start Batch"));
  for (QPushButton* b : {start_, selectAll_, deselectAll_}) b->setEnabled(!running);
  // Replacing the text drops the reader's selection and scroll position, so it is left alone when
  // a change concerned just the status or the selection of stations.
  if (log_->toPlainText() != batch_->log()) {
    const int at = log_->verticalScrollBar()->value();
    log_->setPlainText(batch_->log());
    // The slide to the end starts from where the reader was.
    log_->verticalScrollBar()->setValue(at);
  }
  // Status and tints of every row follow the run.
  if (model_->rowCount() > 0) emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 4));
}

// No start value is set, so the slide begins where the bar stands. The end is read once, here, so
// the new line must already be laid out; that is why the caller defers this to the event loop. The
// animation deletes itself when it stops.
void BatchReport::scrollLogToEnd() {
  QScrollBar* bar = log_->verticalScrollBar();
  auto* slide = new QPropertyAnimation(bar, "value", this);
  slide->setDuration(100);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->setEndValue(bar->maximum());
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Leaves the choice of stations to the batch, while _selectAll takes every row of the table, those
// without an IP included. The reload picks up settings that arrived after the batch was made.
void BatchReport::_selectAllWithIp() {
  ensureBatch();
  model_->reload();
  batch_->_selectAllBatchStations();
}

void BatchReport::_selectAll() {
  ensureBatch();
  model_->reload();
  {
    // One change for the whole selection.
    const QSignalBlocker quiet(batch_);
    // Cleared first because the loop toggles: with c1 already selected out of c1 and c2, toggling
    // both would leave c2 alone, while from an empty selection it gives both.
    batch_->_deselectAllBatchStations();
    for (const auto& row : model_->rows()) batch_->_toggleBatchStation(row.id);
  }
  // Signals sent while the blocker stood are dropped, not queued, so this one is sent by hand
  // after its scope has closed. Without it the check boxes would keep their old state.
  emit batch_->changed();
}

void BatchReport::_deselectAll() { ensureBatch()._deselectAllBatchStations(); }
void BatchReport::_toggleStation(const std::string& station) { ensureBatch()._toggleBatchStation(station); }

// A second start during a run is ignored. The reload makes the table show the stations and
// addresses as they are when the run begins.
void BatchReport::_startBatch() {
  if (ensureBatch().isBatching()) return;
  model_->reload();
  // A click handler can't await the run, so the task goes to the store's task owner under a name,
  // or runs detached when there is no owner.
  if (deps_.tasks) {
    deps_.tasks->start(QStringLiteral("Batch close"), batch_->_startBatch());
  } else {
    runDetached(batch_->_startBatch());
  }
}

void BatchReport::_printBatchLog() { ensureBatch()._printBatchLog(); }

// Static and free of report state, so the history dialog can use it too and its slips get the
// layout EcrBatch builds.
QString BatchReport::_buildPrintableBatchLog(const QString& body, const ReportPrintContext& context) {
  return EcrBatch::_buildPrintableBatchLog(body, context);
}

// Shows the dialog without blocking and returns it at once. The pointer is good until the dialog
// closes, as it then deletes itself.
_BatchHistoryDialog* BatchReport::_showBatchHistory() {
  // Has deps_ completed before the dialog takes its copy of them.
  ensureBatch();
  // The parent is the window, not the report, so the dialog doesn't go away with the report; this
  // is why it gets its own copies of the store id and the dependencies.
  auto* dialog = new _BatchHistoryDialog(storeId_, deps_, window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialog->show();
  return dialog;
}

// ---- the history ----

_BatchHistoryDialog::_BatchHistoryDialog(QString storeId, BatchReportDeps deps, QWidget* parent)
    : QDialog(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("batchHistory"));
  setWindowTitle(QStringLiteral("Batch History"));
  resize(900, 600);
  // The time of day comes along but isn't used: loading, the button and the printout take the date
  // part.
  date_ = deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  auto* head = new QHBoxLayout;
  const ui::Palette& p = ui::paletteOf(this);
  head->addWidget(batchReportColored(iconGlyph(QStringLiteral("history")), p.primary, this, 18));
  head->addWidget(batchReportLabel(QStringLiteral("Batch History"), this, 16, true));
  dateButton_ = new QPushButton(this);
  dateButton_->setObjectName(QStringLiteral("batchHistoryDate"));
  ui::setRole(dateButton_, "outlined");
  head->addWidget(dateButton_);
  head->addStretch(1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("batchHistoryClose"));
  ui::setRole(close, "icon");
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(QStringLiteral("Close"));
  head->addWidget(close);
  column->addLayout(head);
  column->addWidget(batchReportDivider(this));
  body_ = new QVBoxLayout;
  column->addLayout(body_, 1);
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  connect(dateButton_, &QPushButton::clicked, this, [this] { runDetached(_pickDate()); });
  rebuild();
  QPointer<_BatchHistoryDialog> self(this);
  // Starts the first load from the event loop, so whoever creates the dialog can still connect to
  // loaded before it is sent.
  QTimer::singleShot(0, this, [self] {
    if (self) runDetached(self->_loadResults());
  });
}

QString _BatchHistoryDialog::timeOfDay(const Json& createdAt) {
  // A value that isn't a string, or doesn't parse as an ISO date and time, gives an empty text and
  // so a blank cell.
  if (!createdAt.is_string()) return {};
  const QString text = QString::fromStdString(createdAt.get<std::string>());
  // The clock time as written: an offset or Z is dropped, not applied.
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) return {};
  if (t.timeSpec() != Qt::LocalTime) t = t.toUTC();
  return t.time().toString(QStringLiteral("HH:mm:ss"));
}

// The reply's own message wins over the error text when a row has both. The test is for presence,
// so a stored empty response_message gives a blank and doesn't fall back to the error.
QString _BatchHistoryDialog::messageOf(const Json& row) {
  const Json& data = batchReportData(row);
  if (batchReportHas(data, "response_message")) return batchReportText(data, "response_message");
  return batchReportText(data, "error_message");
}

// Gives label and value pairs in screen order. Station and Time are there even when blank; the
// other lines appear only for fields the row has. The error text isn't among them, as the details
// panel adds it apart.
std::vector<std::pair<QString, QString>> _BatchHistoryDialog::detailLines(const Json& row) {
  const Json& data = batchReportData(row);
  std::vector<std::pair<QString, QString>> lines;
  lines.emplace_back(QStringLiteral("Station"), batchReportText(row, "station_id"));
  lines.emplace_back(QStringLiteral("Time"), timeOfDay(row.is_object() ? row.value("created_at", Json()) : Json()));
  // Goes into the IP line, so a row that has a port but no IP shows neither.
  const QString port = batchReportHas(data, "port") ? batchReportText(data, "port") : QStringLiteral("10009");
  if (batchReportHas(data, "ip")) lines.emplace_back(QStringLiteral("IP"), batchReportText(data, "ip") + ":" + port);
  if (batchReportHas(data, "comm_type")) lines.emplace_back(QStringLiteral("Comm Type"), batchReportText(data, "comm_type"));
  static const std::pair<const char*, const char*> kReply[] = {
      {"Response Code", "response_code"}, {"Response", "response_message"}, {"Host Code", "host_code"},
      {"Host Message", "host_message"},   {"Batch #", "batch_number"}};
  // Gathered apart from lines so that the divider can be put in ahead of the whole group.
  std::vector<std::pair<QString, QString>> reply;
  for (const auto& [label, key] : kReply)
    if (batchReportHas(data, key)) reply.emplace_back(QString::fromLatin1(label), batchReportText(data, key));
  // Amounts are shown as stored, with no rounding or padding: the number 12.5 gives $12.5.
  if (batchReportHas(data, "credit_amount"))
    reply.emplace_back(QStringLiteral("Credit"), "$" + batchReportText(data, "credit_amount"));
  if (batchReportHas(data, "debit_amount"))
    reply.emplace_back(QStringLiteral("Debit"), "$" + batchReportText(data, "debit_amount"));
  if (!reply.empty() || batchReportData(row).size() > 0) {
    // An empty label stands for the divider between the link and the reply.
    lines.emplace_back(QString(), QString());
    lines.insert(lines.end(), reply.begin(), reply.end());
  }
  return lines;
}

// Builds the body of the printed slip. Fields the row lacks leave out their line, while the
// SUCCESS or FAILED line is there in every case. The date is the one the caller passes, not taken
// from the row.
QString _BatchHistoryDialog::resultText(const Json& row, const QDate& date) {
  const Json& data = batchReportData(row);
  // Lets one amount print without the other: a credit of 20 with no debit gives "Credit: $20,
  // Debit: $0". With neither, the line is left out.
  auto orZero = [&](const char* key) { return batchReportHas(data, key) ? batchReportText(data, key) : QStringLiteral("0"); };
  QString out;
  auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
  line(QStringLiteral("=== Batch Result ==="));
  line(QStringLiteral("Date: ") + date.toString(QStringLiteral("yyyy-MM-dd")));
  line(QString());
  // Both values go into one arg call, which fills the places in a single pass; in chained calls a
  // "%2" inside the first value would be taken for a place to fill.
  line(QStringLiteral("--- Station: %1 [%2] ---")
           .arg(batchReportText(row, "station_id"), timeOfDay(row.is_object() ? row.value("created_at", Json()) : Json())));
  if (batchReportHas(data, "ip"))
    line(QStringLiteral("  IP: %1:%2")
             .arg(batchReportText(data, "ip"),
                  batchReportHas(data, "port") ? batchReportText(data, "port") : QStringLiteral("10009")));
  // The code decides whether the line is printed; a response_message without a code doesn't
  // appear, and a code without a message ends after the dash.
  if (batchReportHas(data, "response_code"))
    line(QStringLiteral("  Response: %1 - %2")
             .arg(batchReportText(data, "response_code"), batchReportText(data, "response_message")));
  if (batchReportHas(data, "host_code"))
    line(QStringLiteral("  Host: %1 - %2").arg(batchReportText(data, "host_code"), batchReportText(data, "host_message")));
  if (batchReportHas(data, "batch_number")) line(QStringLiteral("  Batch #: ") + batchReportText(data, "batch_number"));
  if (batchReportHas(data, "credit_amount") || batchReportHas(data, "debit_amount"))
    line(QStringLiteral("  Credit: $%1, Debit: $%2").arg(orZero("credit_amount"), orZero("debit_amount")));
  line(batchReportSuccess(row) ? QStringLiteral("  SUCCESS") : QStringLiteral("  FAILED"));
  if (batchReportHas(data, "error_message")) line(QStringLiteral("  Error: ") + batchReportText(data, "error_message"));
  return out;
}

// Loads the rows of date_ and redraws twice, once as loading and once with the outcome. Calls may
// overlap: if one day is asked for as load 1 and another as load 2 before the first answers, load
// 1 finds generation_ at 2 and leaves, and the list stays "Loading..." until load 2 is in.
QCoro::Task<> _BatchHistoryDialog::_loadResults() {
  QPointer<_BatchHistoryDialog> self(this);
  const int generation = ++generation_;
  loading_ = true;
  // The selection is an index into the old rows and would point at an unrelated row, or past the
  // end, in the new ones.
  selected_.reset();
  rebuild();
  BatchResultsAnswer answer;
  if (deps_.loadResults) {
    try {
      answer = co_await deps_.loadResults(storeId_.toStdString(), date_.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    } catch (const std::exception& e) {
      // A thrown error takes the same path as one the backend returns, so loading_ is cleared and
      // the dialog shows the reason.
      answer.error = e.what();
    }
  } else {
    answer.error = "no backend";
  }
  // The dialog may have been closed during the wait, so self is tested before generation_, which
  // is a member, is read.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (answer.error) {
    // The rows held are another date's: listed (and printed) under this date they would lie.
    loge(kBatchReportTag, QStringLiteral("Failed to load batch results: ") + QString::fromStdString(*answer.error));
    results_ = Json::array();
    loadError_ = QString::fromStdString(*answer.error);
  } else {
    // An answer that isn't an array is listed as an empty day, which keeps results_ an array for
    // the index lookups elsewhere.
    results_ = answer.rows.is_array() ? answer.rows : Json::array();
    loadError_.reset();
  }
  rebuild();
  // Sent after a failed load as well, but not for an answer that came too late.
  emit loaded();
}

// The choice runs from the start of 2020 up to today by the given clock, so days to come can't be
// picked. Cancelling leaves date and list as they are.
QCoro::Task<> _BatchHistoryDialog::_pickDate() {
  QPointer<_BatchHistoryDialog> self(this);
  const QDate last = (deps_.clock ? deps_.clock() : QDateTime::currentDateTime()).date();
  const auto picked = co_await kestrio::pickDate(this, date_.date(), QDate(2020, 1, 1), last);
  if (!self || !picked) co_return;
  co_await setDate(*picked);
}

// The new date stands before the load begins, also while an older load is under way; the load's
// number sees to it that the older rows aren't listed under it.
QCoro::Task<> _BatchHistoryDialog::setDate(QDate date) {
  date_ = QDateTime(date, date_.time());
  co_await _loadResults();
}

// An index outside the current rows is ignored, so selected_ holds a valid index whenever it is
// set. Choosing the same row again keeps it selected.
void _BatchHistoryDialog::select(int index) {
  if (index < 0 || index >= static_cast<int>(results_.size())) return;
  selected_ = index;
  rebuild();
}

// Without a selection nothing is printed and no message appears.
QCoro::Task<> _BatchHistoryDialog::_printSelectedResult() {
  if (!selected_ || *selected_ >= static_cast<int>(results_.size())) co_return;
  QPointer<_BatchHistoryDialog> self(this);
  // Body and snack are taken into locals before the wait, as the user may choose another row or
  // close the dialog while the slip is printing.
  const QString body = resultText(results_[static_cast<std::size_t>(*selected_)], date_.date());
  auto snack = deps_.snack;
  if (!deps_.store) {
    if (snack) snack(QStringLiteral("No receipt printer configured"), 4000);
    co_return;
  }
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Batch result sent to printer");
  request.transport = deps_.printerTransport;
  request.now = deps_.clock;
  // Holds the body by value, so building the slip doesn't reach back into the dialog. The layout
  // waits for the print context, which is handed in when the function is called.
  std::function<QString(const ReportPrintContext&)> build = [body](const ReportPrintContext& context) {
    return BatchReport::_buildPrintableBatchLog(body, context);
  };
  const QString message = co_await printReport(*deps_.store, std::move(build), std::move(request));
  // A dialog closed in the meantime shows no message; the print itself isn't tied to it.
  if (self && snack) snack(message, 4000);
}

// Throws the content away and builds it again from loading_, results_, loadError_ and selected_.
// Callers change these first and then call; nothing held in the old widgets, such as a scroll
// position, carries over.
void _BatchHistoryDialog::rebuild() {
  dateButton_->setText(QStringLiteral("\U0001F4C5  ") +
                       QLocale(QLocale::English, QLocale::UnitedStates).toString(date_.date(), QStringLiteral("ddd, MMM d, yyyy")));
  if (content_) {
    // A rebuild often starts in the click of a row inside this very widget, so deleting it at once
    // would destroy the button while its signal is still running. Hiding it takes it out of view
    // until the event loop deletes it.
    content_->hide();
    content_->deleteLater();
  }
  // Pointed into the content just given up; it stays null unless a selected row builds a new panel
  // below.
  details_ = nullptr;
  const ui::Palette& p = ui::paletteOf(this);
  content_ = new QWidget(this);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* list = new QWidget(content_);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 8, 0, 0);
  listColumn->setSpacing(0);
  // Loading comes first, so the rows of the previous date aren't shown while new ones are on the
  // way. A failed load has emptied results_ and ends in the next branch, with its reason in the
  // error colour.
  if (loading_) {
    auto* busy = batchReportColored(QStringLiteral("Loading..."), p.onSurfaceVariant, list);
    busy->setObjectName(QStringLiteral("batchHistoryLoading"));
    busy->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(busy, 1);
  } else if (results_.empty()) {
    auto* empty = batchReportColored(loadError_ ? QStringLiteral("Could not load the batch results: ") + *loadError_
                                                : QStringLiteral("No batch results for this date"),
                                     loadError_ ? p.error : p.onSurfaceVariant, list);
    empty->setObjectName(QStringLiteral("batchHistoryEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(empty, 1);
  } else {
    // Lays out the heading and the rows alike, so their columns line up. It needs exactly five
    // widgets: four take fixed widths, 340 pixels in all, and the fifth gets the rest.
    auto cells = [](QHBoxLayout* line, const std::vector<QWidget*>& w) {
      const int widths[] = {80, 100, 80, 80};
      for (int i = 0; i < 4; ++i) {
        w[static_cast<std::size_t>(i)]->setFixedWidth(widths[i]);
        line->addWidget(w[static_cast<std::size_t>(i)]);
      }
      line->addWidget(w[4], 1);
    };
    auto* header = new QWidget(list);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(8, 4, 8, 4);
    std::vector<QWidget*> heads;
    for (const char* label : {"Time", "Station", "Status", "Batch #", "Message"})
      heads.push_back(batchReportColored(QString::fromLatin1(label), p.onSurfaceVariant, header, 12));
    for (QWidget* h : heads) {
      QFont f = h->font();
      f.setWeight(QFont::DemiBold);
      h->setFont(f);
    }
    cells(headerLine, heads);
    listColumn->addWidget(header);
    listColumn->addWidget(batchReportDivider(list));
    auto* scroll = new QScrollArea(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < results_.size(); ++i) {
      const Json& r = results_[i];
      const Json& data = batchReportData(r);
      auto* tile = new QPushButton(inner);
      tile->setObjectName(QStringLiteral("batchHistoryRow"));
      tile->setFlat(true);
      tile->setMinimumHeight(40);
      const bool chosen = selected_ && *selected_ == static_cast<int>(i);
      tile->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;border-radius:0;background:%1;}")
                              .arg(chosen ? ui::css(p.primaryContainer) : QStringLiteral("transparent")));
      auto* line = new QHBoxLayout(tile);
      line->setContentsMargins(8, 4, 8, 4);
      const bool ok = batchReportSuccess(r);
      const QColor statusColor = ok ? QColor(0x2e, 0x7d, 0x32) : p.error;
      auto* message = batchReportColored(messageOf(r), p.onSurfaceVariant, tile);
      message->setMinimumWidth(0);
      // Ignores the label's own width, so a long message is cut off at the edge and doesn't widen
      // the row and, with it, the list.
      message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      // The order has to match the headings above, as the widths go by position.
      cells(line, {batchReportColored(timeOfDay(r.value("created_at", Json())), p.onSurfaceVariant, tile),
                   batchReportLabel(batchReportText(r, "station_id"), tile),
                   batchReportColored((ok ? QStringLiteral("\u2714") : QStringLiteral("\u2716")) +
                                          (ok ? QStringLiteral(" OK") : QStringLiteral(" FAIL")),
                                      statusColor, tile),
                   batchReportLabel(batchReportHas(data, "batch_number") ? batchReportText(data, "batch_number")
                                                                         : QStringLiteral("-"),
                                    tile),
                   message});
      // The labels cover the button; passing the mouse through lets a click on the text reach it
      // and select the row.
      for (QLabel* l : tile->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      const int index = static_cast<int>(i);
      connect(tile, &QPushButton::clicked, this, [this, index] { select(index); });
      rows->addWidget(tile);
      rows->addWidget(batchReportDivider(inner));
    }
    rows->addStretch(1);
    scroll->setWidget(inner);
    listColumn->addWidget(scroll, 1);
  }
  row->addWidget(list, 1);
  // The index needs no range test here: select has checked it, and a load clears it before the
  // rows are replaced.
  if (selected_ && !loading_) {
    const Json& r = results_[static_cast<std::size_t>(*selected_)];
    const Json& data = batchReportData(r);
    row->addWidget(batchReportDivider(content_, true));
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("batchHistoryDetails"));
    scroll->setFixedWidth(280);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget(scroll);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 16, 16, 16);
    const bool ok = batchReportSuccess(r);
    const QColor statusColor = ok ? QColor(0x2e, 0x7d, 0x32) : p.error;
    auto* status = new QHBoxLayout;
    status->addWidget(batchReportColored((ok ? QStringLiteral("\u2714") : QStringLiteral("\u2716")) + " " +
                                             (ok ? QStringLiteral("Success") : QStringLiteral("Failed")),
                                         statusColor, panel, 14));
    status->addStretch(1);
    auto* print = new QToolButton(panel);
    print->setObjectName(QStringLiteral("batchHistoryPrint"));
    ui::setRole(print, "icon");
    print->setText(iconGlyph(QStringLiteral("print")));
    print->setToolTip(QStringLiteral("Print"));
    connect(print, &QToolButton::clicked, this, [this] { runDetached(_printSelectedResult()); });
    status->addWidget(print);
    col->addLayout(status);
    for (const auto& [label, value] : detailLines(r)) {
      // The empty label is the mark detailLines leaves for a divider.
      if (label.isEmpty()) {
        col->addWidget(batchReportDivider(panel));
        continue;
      }
      auto* line = new QHBoxLayout;
      auto* l = batchReportColored(label, p.onSurfaceVariant, panel, 12);
      l->setFixedWidth(100);
      line->addWidget(l);
      auto* v = batchReportLabel(value, panel);
      // The name ends in the label, as in batchDetail_Host Code, so the value of one line can be
      // found among the others.
      v->setObjectName(QStringLiteral("batchDetail_") + label);
      v->setWordWrap(true);
      line->addWidget(v, 1);
      col->addLayout(line);
    }
    // Shown here even when the list's message column holds the reply's text in its place, so the
    // error isn't lost for a row that has both.
    if (batchReportHas(data, "error_message")) {
      col->addWidget(batchReportDivider(panel));
      col->addWidget(batchReportColored(QStringLiteral("Error"), p.error, panel, 13));
      auto* e = batchReportColored(batchReportText(data, "error_message"), p.error, panel);
      e->setObjectName(QStringLiteral("batchDetailError"));
      e->setWordWrap(true);
      col->addWidget(e);
    }
    col->addStretch(1);
    scroll->setWidget(panel);
    row->addWidget(scroll);
    details_ = scroll;
  }
  body_->addWidget(content_, 1);
}

}  // namespace kestrio::reports
