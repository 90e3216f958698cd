/*
 * Shows one store's day as tender cards and two summaries, by type and by source, and sends those
 * summaries to the printer. A load turns the day's rows into one data object, from which the
 * redraw and the summary print both work. Loads start at the first show, on a change of store or
 * day, and through a callback handed out in the constructor; an answer overtaken by a newer load
 * is dropped. A failed load empties the data and leaves an error text, which also blocks printing.
 */
#include "app/apps/reports/views/daily_dashboard_report.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>

#include "app/router/detached_task.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_reads.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {

DailyDashboardReport::DailyDashboardReport(ReportContext context, QDateTime date, DateChange onDateChange,
                                           RegisterActions registerActions, QWidget* parent)
    : DatedReportView(parent),
      context_(std::move(context)),
      date_(std::move(date)),
      registerActions_(std::move(registerActions)) {
  setObjectName(QStringLiteral("dailyDashboardReport"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  panel_ = new ReportPanelBase(date_, std::move(onDateChange), context_.now, this);
  outer->addWidget(panel_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("reportScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 0, 8, 0);
  column_->setSpacing(24);
  scroll->setWidget(content);
  panel_->setBody(scroll);
  // The callbacks handed out below may outlive the report; the guarded pointer turns null when it
  // is destroyed, and they then do nothing.
  QPointer<DailyDashboardReport> self(this);
  if (registerActions_)
    registerActions_(
        this, [self] { if (self) runDetached(self->_load()); }, [self] { if (self) self->_printSummary(); });
  rebuild();
}

void DailyDashboardReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void DailyDashboardReport::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Redraws only when the width crosses the limit, not at each step of a drag; rebuild records in
  // wideCards_ which side it drew for.
  if ((width() >= kCardsSideBySide) != wideCards_) rebuild();
}

void DailyDashboardReport::setReport(const QString& storeId, const QDateTime& date) {
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  panel_->setDate(date_);
  // A new time on the same day updates date_ and the panel without a read; before the first show
  // the load is left to showEvent.
  if (reload && started_) runDetached(_load());
}

bool DailyDashboardReport::excludeTip() const {
  // Read at each build and each print, so a settings change shows at once.
  return context_.store && excludeTipOf(context_.store->documents().report().curr({"data"}));
}

QCoro::Task<> DailyDashboardReport::_load() {
  QPointer<DailyDashboardReport> self(this);
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  rebuild();
  const QString ymd = date_.date().toString(Qt::ISODate);
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  if (context_.reader) rows = co_await context_.reader->dayRows(QStringLiteral("hourly_rollup"), context_.storeId, ymd);
  // self comes first, since a destroyed report has no generation_ to compare. When two loads
  // overlap, only the newer number matches and writes data_.
  if (!self || generation != generation_) co_return;
  if (rows.ok()) {
    data_ = DashboardData::fromRollup(rows.value());
  } else {
    error_ = QString::fromStdString(rows.message());
    // Clears the earlier figures, so the cards under the error banner do not show another day's
    // takings.
    data_ = DashboardData{};
  }
  loading_ = false;
  rebuild();
  emit loaded();
}

void DailyDashboardReport::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const ui::Palette& p = ui::paletteOf(this);
  QWidget* content = column_->parentWidget();
  if (loading_) {
    auto* banner = new QWidget(content);
    banner->setObjectName(QStringLiteral("dashboardLoading"));
    auto* row = new QHBoxLayout(banner);
    auto* spinner = new QProgressBar(banner);
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    row->addWidget(spinner);
    row->addWidget(new QLabel(reportLabel(context_, "loading", QStringLiteral("Loading\u2026")), banner), 1);
    column_->addWidget(banner);
  }
  if (!error_.isEmpty()) {
    auto* banner = new QLabel(iconGlyph(QStringLiteral("priority_high")) + QStringLiteral("  ") + error_, content);
    banner->setObjectName(QStringLiteral("dashboardError"));
    banner->setWordWrap(true);
    ui::setRole(banner, "errorbox");
    column_->addWidget(banner);
  }
  wideCards_ = width() >= kCardsSideBySide;
  // Both tenders are looked up by at(), which adds no missing key, so even the empty data of a
  // first draw or a failed load must hold credit and cash.
  std::vector<QWidget*> cards{
      reportSummaryCard(QStringLiteral("CREDIT"), QString::fromStdString(moneyGrouped(data_.tenders.at("credit"))),
                        QStringLiteral("credit_card"), p.primary),
      reportSummaryCard(QStringLiteral("CASH"), QString::fromStdString(moneyGrouped(data_.tenders.at("cash"))),
                        QStringLiteral("payments"), p.secondary),
      reportSummaryCard(QStringLiteral("TOTAL"), QString::fromStdString(moneyGrouped(data_.tenderTotal())),
                        QStringLiteral("account_balance_wallet"), p.error)};
  if (wideCards_) {
    column_->addWidget(reportCardRow(cards, content));
  } else {
    auto* stack = new QWidget(content);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(12);
    // The cards are made without a parent; adding them to this layout gives them to the stack, and
    // they are deleted with it at the next rebuild.
    for (QWidget* card : cards) stackLayout->addWidget(card);
    column_->addWidget(stack);
  }
  const bool noTips = excludeTip();
  auto byType = buildTypeSummaryRows(data_, noTips);
  auto bySource = buildSummaryRows(data_, noTips);
  QPointer<DailyDashboardReport> self(this);
  // The callback holds its own copy of the rows, so it prints what the card shows even if the tip
  // setting has changed since.
  auto* typeCard = new SummaryListCard(QStringLiteral("By Type"), byType, [self, byType] {
    if (self) self->_printSection(byType, QStringLiteral("BY TYPE"));
  }, content);
  typeCard->setObjectName(QStringLiteral("dashboardByType"));
  auto* sourceCard = new SummaryListCard(QStringLiteral("By Source"), bySource, [self, bySource] {
    if (self) self->_printSection(bySource, QStringLiteral("BY SOURCE"));
  }, content);
  sourceCard->setObjectName(QStringLiteral("dashboardBySource"));
  column_->addWidget(typeCard);
  column_->addWidget(sourceCard);
  column_->addStretch(1);
}

// Gives a date text such as "2026-03-01 - BY TYPE".
void DailyDashboardReport::_printSection(std::vector<SummaryRow> rows, QString sectionName) {
  print(std::move(rows), date_.date().toString(Qt::ISODate) + QStringLiteral(" - ") + sectionName);
}

// Builds the by-source rows afresh, so the tip setting is the one in force at the moment of
// printing, unlike in the section prints.
void DailyDashboardReport::_printSummary() {
  print(buildSummaryRows(data_, excludeTip()), date_.date().toString(Qt::ISODate));
}

void DailyDashboardReport::print(std::vector<SummaryRow> rows, QString dateText) {
  // The zeros of a failed read are no day's figures: they are not printed as a summary.
  if (!error_.isEmpty()) {
    if (context_.snack) context_.snack(QStringLiteral("Print failed: ") + error_, 4000);
    return;
  }
  if (!context_.store) return;
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Summary sent to printer");
  request.transport = context_.printerTransport;
  request.now = context_.now;
  QPointer<DailyDashboardReport> self(this);
  // The lambda takes its data as parameters, not captures: parameters are moved or copied into the
  // coroutine frame, while captures live in the closure, which is gone once this statement ends
  // even if the print is still waiting. The store goes in as a bare pointer and must outlive the
  // print.
  runDetached([](StoreContext* store, std::vector<SummaryRow> rows, QString dateText, ReportPrintRequest request,
                 QPointer<DailyDashboardReport> self) -> QCoro::Task<> {
    // Named before the co_await: the compiler mishandles temporaries inside it.
    std::function<QString(const ReportPrintContext&)> build = [rows, dateText](const ReportPrintContext& c) {
      return buildReportText(c, QStringLiteral("DAILY SUMMARY"), {QStringLiteral("Report Date: ") + dateText},
                             reportRowsText(rows));
    };
    // This step does not touch the report, so the print can run on after the report is closed;
    // self is looked at afterwards.
    const QString message = co_await printReport(*store, std::move(build), std::move(request));
    // Said only while the report is on screen.
    if (self && self->context_.snack) self->context_.snack(message, 4000);
  }(context_.store, std::move(rows), std::move(dateText), std::move(request), self));
}

}  // namespace kestrio::reports
