/*
 * Shows one store's voided orders for one day as a count, a total and a grid of tiles. The first
 * show event starts a load, and later loads come from a store or day change or from the refresh
 * and retry buttons. Each load runs as a detached coroutine that marks the view as loading, awaits
 * the reader, stores figures or an error in the members, and redraws. Drawing reads only those
 * members and replaces the whole panel body, so state has to be set before a redraw. A generation
 * counter lets the newest load alone publish its result.
 */
#include "app/apps/reports/views/voided_orders_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/reports/views/report_tile_grid.h"
#include "app/domain/reports/report_values.h"
#include "app/router/detached_task.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

QLabel* voidedLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps markup characters in a backend error message literal, where Qt's automatic
  // detection could render them as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// The adjacent literals join into one string, so each piece but the last must end in a comma or
// two column names would fuse. The load reads grand_total from these columns by name.
QString reportTileColumnsSelect() {
  return QStringLiteral(
      "order_id,daily_seq,status,kind,grand_total,created_at,order_voided,refunded,split_count,table_name,room_name,"
      "server_name,customer_name,customer_phone,customer_addr1,customer_addr2,customer_city,customer_state,"
      "customer_zip");
}

ReportQuery voidedOrdersQuery(const QString& storeId, QDate date) {
  ReportQuery q;
  q.relation = QStringLiteral("order_facts");
  q.select = reportTileColumnsSelect();
  // The day is matched as ISO text (yyyy-MM-dd) against y_m_d, so the time part of the view's date
  // plays no role.
  q.filters = {{QStringLiteral("store_id"), QStringLiteral("eq"), storeId.toStdString()},
               {QStringLiteral("y_m_d"), QStringLiteral("eq"), date.toString(Qt::ISODate).toStdString()},
               {QStringLiteral("order_voided"), QStringLiteral("eq"), true}};
  q.order.emplace_back(QStringLiteral("created_at"), false);
  return q;
}

VoidedOrdersReport::VoidedOrdersReport(ReportContext context, QDateTime date, DateChange onDateChange, QWidget* parent)
    : DatedReportView(parent), context_(std::move(context)), date_(std::move(date)) {
  setObjectName(QStringLiteral("voidedOrdersReport"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The parameters have been moved from by now, so the members are read instead. The panel must
  // exist before rebuild(), which ends by handing it the body.
  panel_ = new ReportPanelBase(date_, std::move(onDateChange), context_.now, this);
  outer->addWidget(panel_);
  rebuild();
}

void VoidedOrdersReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget reappears; the flag limits the automatic load to
  // the first.
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void VoidedOrdersReport::setReport(const QString& storeId, const QDateTime& date) {
  // Compared before the members are overwritten. Only the calendar day counts: moving from 09:00
  // to 17:00 on the same day updates the panel without a new read.
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  panel_->setDate(date_);
  // Before the first show nothing is read here; showEvent() then loads with whatever store and
  // date were set last.
  if (reload && started_) runDetached(_load());
}

QCoro::Task<> VoidedOrdersReport::_load() {
  // The widget can be destroyed while the read is suspended, so this guard is tested before any
  // member is touched again.
  QPointer<VoidedOrdersReport> self(this);
  // The local copy stays in the coroutine frame. If load 1 is waiting when load 2 starts,
  // generation_ becomes 2, and load 1 resumes holding 1 and leaves without redrawing or emitting
  // loaded().
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  rebuild();
  // Without a reader this preset failure stands, and the load ends in the error branch.
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  if (context_.reader) rows = co_await context_.reader->read(voidedOrdersQuery(context_.storeId, date_.date()));
  // A newer load, for the day the chip now shows, owns the screen.
  if (!self || generation != generation_) co_return;
  if (rows.ok()) {
    // Results gather in locals and reach the members together after the loop.
    std::int64_t count = 0;
    double total = 0;
    std::vector<RecallTileData> tiles;
    for (const Json& row : rows.value()) {
      ++count;
      // Looking up a key on a JSON value that isn't an object would throw, so such a row passes a
      // null value to readAmount(). It still adds one to the count.
      total += readAmount(row.is_object() ? row.value("grand_total", Json()) : Json());
      tiles.push_back(tileFromOrder(Json{{"facts", row}}));
    }
    count_ = count;
    total_ = total;
    tiles_ = std::move(tiles);
    // Records which store and day the figures belong to, for a later failed load to compare
    // against.
    figuresOf_ = context_.storeId + QLatin1Char('|') + date_.date().toString(Qt::ISODate);
  } else {
    error_ = QString::fromStdString(rows.message());
    // Another day's count and total would read as this day's.
    if (figuresOf_ != context_.storeId + QLatin1Char('|') + date_.date().toString(Qt::ISODate)) {
      // When a reload of the same store and day fails, this is skipped and the summary keeps its
      // last count and total above the error.
      count_ = 0;
      total_ = 0;
      tiles_.clear();
    }
  }
  // Cleared before the redraw, since rebuild() tests loading_ first and would otherwise draw the
  // spinner again.
  loading_ = false;
  rebuild();
  emit loaded();
}

void VoidedOrdersReport::rebuild() {
  const ui::Palette& p = ui::paletteOf(this);
  // Created without a parent; the widgets below hang from it until the panel receives it at the
  // end.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* summary = new SummaryList({{QStringLiteral("Voided Orders"), QString(), true},
                                   {QStringLiteral("Count"), QString::number(count_), false},
                                   {QStringLiteral("Total"), QString::fromStdString(moneyGrouped(total_, ",")), false}},
                                  body);
  summary->setObjectName(QStringLiteral("voidedSummary"));
  top->addWidget(summary, 1);
  auto* refresh = new QPushButton(iconGlyph(QStringLiteral("restore")) + QStringLiteral("  Refresh"), body);
  refresh->setObjectName(QStringLiteral("voidedRefresh"));
  ui::setRole(refresh, "filled");
  refresh->setFixedHeight(52);
  // Disabled during a load, so a click can't start a second read of the same day.
  refresh->setEnabled(!loading_);
  QPointer<VoidedOrdersReport> self(this);
  connect(refresh, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_load()); });
  top->addWidget(refresh, 0, Qt::AlignVCenter);
  column->addLayout(top);
  if (loading_) {
    auto* spinner = new QProgressBar(body);
    spinner->setObjectName(QStringLiteral("voidedLoading"));
    // A range of 0 to 0 puts the bar in Qt's busy mode, as the read reports no progress.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (!error_.isEmpty()) {
    auto* icon = voidedLabel(QStringLiteral("\u26A0"), body, "voidedErrorIcon");
    icon->setStyleSheet(QStringLiteral("font-size: 48px; color: %1;").arg(ui::css(p.error)));
    auto* text = voidedLabel(error_, body, "voidedError");
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.error)));
    text->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("Retry"), body);
    retry->setObjectName(QStringLiteral("voidedRetry"));
    connect(retry, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_load()); });
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (tiles_.empty()) {
    auto* empty = voidedLabel(QStringLiteral("No voided orders"), body, "voidedEmpty");
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty, 1);
  } else {
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("voidedScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The grid needs no parent here because the scroll area takes ownership of it. Tile text falls
    // back to the "en" locale when there is no store.
    scroll->setWidget(new ReportTileGrid(tiles_, 12, context_.store ? context_.store->locale() : QStringLiteral("en")));
    column->addWidget(scroll, 1);
  }
  panel_->setBody(body);
}

}  // namespace kestrio::reports
