/*
 * Reads one day's QR tips through a tip backend, shows them as two cards and a table, and prints
 * them as 48-column text. The first show, a changed store or day, and the page's refresh action
 * all run _load, which stores the result in members and calls rebuild. rebuild throws the old
 * widgets away and draws afresh from those members, so state must be set before it is called. A
 * generation counter discards a read that a later one has overtaken. A failed read is kept in
 * error_, which both the screen and the print action check.
 */
#include "app/apps/reports/views/qr_tips_report.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/platform/supabase/supabase_client.h"
#include "app/router/detached_task.h"
#include "app/services/printing/printer_base.h"
#include "app/services/reports/report_print.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

// Screen and paper share this format, so 1000 reads $1,000.00 on both.
QString qrTipsMoney(double v) { return QString::fromStdString(moneyGrouped(v, ",")); }

// `over` laid on `base` at `alpha`, as one solid colour (a header paints no translucency).
QColor qrTipsTint(const QColor& base, const QColor& over, double alpha) {
  // Adding 0.5 makes the cast round to the nearest value: from 255 towards 0 at 0.05 is 242.25,
  // plus 0.5 is 242.75, cut to 242.
  auto mix = [alpha](int b, int o) { return static_cast<int>(b + (o - b) * alpha + 0.5); };
  return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

// Width of a print column as a share of the 48 characters, cut to whole characters and at least 4:
// 0.2 gives 9, 0.3 gives 14.
int qrTipsColumn(double share) { return std::max(4, static_cast<int>(48 * share)); }

QWidget* qrTipsCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                    QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("qrTipsCard"));
  // The selector names the card, so the frame's border does not spread to the labels inside. Alpha
  // 26 of 255 is about 10 % for the fill, 77 about 30 % for the border.
  card->setStyleSheet(QStringLiteral("#qrTipsCard{background:rgba(%1,%2,%3,26);border:1px solid rgba(%1,%2,%3,77);"
                                     "border-radius:8px;}")
                          .arg(color.red())
                          .arg(color.green())
                          .arg(color.blue()));
  auto* column = new QVBoxLayout(card);
  const QString tint = QStringLiteral("color:%1;background:transparent;border:none;").arg(color.name());
  auto* glyph = new QLabel(iconGlyph(icon), card);
  glyph->setStyleSheet(tint + QStringLiteral("font-size:24px;"));
  auto* head = new QLabel(title, card);
  head->setStyleSheet(tint + QStringLiteral("font-size:11pt;font-weight:500;"));
  auto* number = new QLabel(value, card);
  number->setObjectName(QStringLiteral("qrTipsCardValue"));
  number->setStyleSheet(tint + QStringLiteral("font-size:16pt;font-weight:bold;"));
  for (QLabel* l : {glyph, head, number}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  return card;
}

}  // namespace

QString qrTipPaidAtText(const std::optional<QString>& paidAt) {
  if (!paidAt) return QStringLiteral("-");
  // A time ending in Z is read as UTC and then moved to local time; one without an offset counts
  // as local already. The plain ISO format is tried when the first one fails.
  QDateTime at = QDateTime::fromString(*paidAt, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(*paidAt, Qt::ISODate);
  if (!at.isValid()) return QStringLiteral("-");
  // The C locale keeps AM and PM the same whatever language the machine uses.
  return QLocale::c().toString(at.toLocalTime(), QStringLiteral("h:mm AP"));
}

QString _buildPrintableReport(const ReportPrintContext& context, const QString& dateText,
                              const std::vector<tips::QrTipPayment>& tips) {
  PrinterBase p(PrinterOptions{});
  QString out = p.buildStoreHeader(context.storeData);
  out += p.fontHeader();
  // The heading font is switched on just for this line; the rest of the layout counts on the
  // normal font, with 48 characters to a line.
  out += p.center(QStringLiteral("QR TIP PAYMENTS"), 48) + QLatin1Char('\n');
  out += p.fontNormal();
  out += QStringLiteral("Date : ") + dateText + QLatin1Char('\n');
  out += QStringLiteral("Count: ") + QString::number(tips.size()) + QLatin1Char('\n');
  out += QString(48, QLatin1Char('=')) + QLatin1Char('\n');
  double total = 0;
  for (const auto& t : tips) total += t.tipAmount;
  // 34 and 14 fill the 48 columns. The total is printed for an empty day too, as $0.00.
  out += p.padR(QStringLiteral("Total QR Tips"), 34) + p.padL(qrTipsMoney(total), 14) + QLatin1Char('\n');
  out += QString(48, QLatin1Char('-')) + QLatin1Char('\n');
  const int cOrder = qrTipsColumn(0.2), cGateway = qrTipsColumn(0.3), cLast = qrTipsColumn(0.2);
  // The tip column takes what the others leave, so cutting their widths cannot shorten the line:
  // 48 - 9 - 14 - 9 = 16.
  const int cTip = 48 - cOrder - cGateway - cLast;
  if (tips.empty()) {
    out += QStringLiteral("No QR tip payments\n");
  } else {
    out += p.padR(QStringLiteral("Order"), cOrder) + p.padR(QStringLiteral("Gateway"), cGateway) +
           p.padR(QStringLiteral("Last4"), cLast) + p.padL(QStringLiteral("Tip"), cTip) + QLatin1Char('\n');
    out += QString(48, QLatin1Char('-')) + QLatin1Char('\n');
    for (const auto& t : tips) {
      const QString order = t.dailySeq ? QString::number(*t.dailySeq) : QStringLiteral("-");
      out += p.padR(sanitizePrintable(order), cOrder) + p.padR(sanitizePrintable(t.gateway.toUpper()), cGateway) +
             p.padR(sanitizePrintable(t.last4.value_or(QStringLiteral("-"))), cLast) +
             p.padL(qrTipsMoney(t.tipAmount), cTip) + QLatin1Char('\n');
    }
  }
  out += p.buildReportFooter(context.operatorName, context.printTime, context.station);
  return out;
}

QrTipsReport::QrTipsReport(ReportContext context, QDateTime date, DateChange onDateChanged,
                           RegisterActions registration, tips::TipBackend* backend, QWidget* parent)
    : DatedReportView(parent),
      context_(std::move(context)),
      date_(std::move(date)),
      onDateChanged_(std::move(onDateChanged)),
      registration_(std::move(registration)),
      backend_(backend) {
  setObjectName(QStringLiteral("qrTipsReport"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(12, 8, 12, 8);
  column_->setSpacing(12);
  if (registration_) {
    // The page holds these two actions and may call them after the view is gone, so they go
    // through a guarded pointer and then do nothing.
    QPointer<QrTipsReport> self(this);
    registration_(
        this, [self] { if (self) runDetached(self->_load()); }, [self] { if (self) self->_printReport(); });
  }
  // loading_ starts out true, so this first drawing shows the busy bar until a read has finished.
  rebuild();
}

void QrTipsReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears; started_ keeps a return to this page from
  // reading again.
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void QrTipsReport::setReport(const QString& storeId, const QDateTime& date) {
  // Compared before the members are overwritten. The time of day counts as well, so the same day
  // at another time reloads.
  const bool reload = storeId != context_.storeId || date != date_;
  context_.storeId = storeId;
  date_ = date;
  // Before the first show the new store and day are just stored, and showEvent then reads them.
  if (reload && started_) runDetached(_load());
  else rebuild();
}

QCoro::Task<> QrTipsReport::_load() {
  // A backend handed to the constructor is used as it is and not owned. Otherwise one is made from
  // the store's client and kept in ownedBackend_ for later loads; if no client is found, the next
  // load looks again.
  if (!backend_) {
    StoreBoundary* boundary = StoreBoundary::above(this);
    StoreProviders* providers = boundary ? boundary->providers() : nullptr;
    if (auto* client = providers ? providers->read<supabase::SupabaseClient>() : nullptr) {
      ownedBackend_ = tips::makeSupabaseTipBackend(*client);
      backend_ = ownedBackend_.get();
    }
  }
  QPointer<QrTipsReport> self(this);
  // Example: load 1 is waiting when setReport starts load 2. When load 1 returns, its number 1 no
  // longer equals generation_ 2, so it leaves without touching the tips or loading_, which now
  // belong to load 2.
  const int generation = ++generation_;
  ++loads_;
  loading_ = true;
  rebuild();
  tips::QrTipsResult read;
  if (backend_) {
    tips::TipTransactionService service(*backend_);
    read = co_await service.readQrTips(date_.date(), context_.storeId);
  }
  // self is tested first, because generation_ is a member and cannot be read once the view is
  // deleted.
  if (!self || generation != generation_) co_return;
  tips_ = std::move(read.tips);
  error_ = std::move(read.error);
  loading_ = false;
  rebuild();
  emit loaded();
}

QCoro::Task<> QrTipsReport::_pickDate() {
  QPointer<QrTipsReport> self(this);
  // The last day on offer is the one 24 hours after now: on 10 March, 11 March can still be
  // picked. context_.now, when set, replaces the system clock.
  const QDateTime now = context_.now ? context_.now() : QDateTime::currentDateTime();
  const auto picked = co_await pickDate(this, date_.date(), QDate(2020, 1, 1), now.addSecs(86400).date());
  // The view may have been closed while the picker was open, and a cancelled picker returns no
  // date. date_ is not changed here; that is left to setReport.
  if (!self || !picked) co_return;
  // The picked day keeps the report's time of day, so confirming the shown day changes nothing.
  if (onDateChanged_) onDateChanged_(QDateTime(*picked, date_.time()));
}

void QrTipsReport::snack(const QString& text) {
  if (context_.snack) context_.snack(text, 2000);
}

void QrTipsReport::_printReport() {
  // A day that could not be read is no day without tips: nothing is printed for it.
  if (error_) {
    snack(QStringLiteral("Could not load the QR tips: ") + *error_);
    return;
  }
  if (!context_.store) {
    snack(QStringLiteral("No receipt printer configured"));
    return;
  }
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("QR Tips report sent to printer");
  request.transport = context_.printerTransport;
  request.now = context_.now;
  QPointer<QrTipsReport> self(this);
  // The lambda captures nothing on purpose: it is a temporary that is gone after this statement,
  // while the coroutine may still wait for the printer. Parameters are kept in the coroutine's own
  // frame, so the tips and the date are copies, and a reload during printing does not alter the
  // paper. The store is passed as a bare pointer and must outlive the print.
  runDetached([](StoreContext* store, std::vector<tips::QrTipPayment> list, QString dateText,
                 ReportPrintRequest request, QPointer<QrTipsReport> self) -> QCoro::Task<> {
    std::function<QString(const ReportPrintContext&)> build = [list, dateText](const ReportPrintContext& c) {
      return _buildPrintableReport(c, dateText, list);
    };
    const QString message = co_await printReport(*store, std::move(build), std::move(request));
    if (self) self->snack(message);
  }(context_.store, tips_, date_.date().toString(QStringLiteral("yyyy-MM-dd")), std::move(request), self));
}

void QrTipsReport::rebuild() {
  // takeAt hands the layout item over, so it is deleted here, but the widget is not part of it.
  // The widget is hidden at once and deleted later from the event loop, so one whose signal is
  // still being handled stays alive until then.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The old table was among the widgets just released. The pointer stays null while loading and
  // when there are no tips, so users of table() must check it.
  table_ = nullptr;
  const ui::Palette& p = ui::paletteOf(this);
  auto* dateButton = new QPushButton(QStringLiteral("\U0001F4C5  ") +
                                         QLocale::c().toString(date_.date(), QStringLiteral("ddd, MMM d yyyy")) +
                                         QStringLiteral("  \u25BE"),
                                     this);
  dateButton->setObjectName(QStringLiteral("qrTipsDate"));
  QPointer<QrTipsReport> self(this);
  connect(dateButton, &QPushButton::clicked, this, [self] {
    if (self) runDetached(self->_pickDate());
  });
  column_->addWidget(dateButton, 0, Qt::AlignLeft);
  double total = 0;
  for (const auto& t : tips_) total += t.tipAmount;
  auto* cards = new QWidget(this);
  auto* row = new QHBoxLayout(cards);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(qrTipsCard(QStringLiteral("Total QR Tips"), qrTipsMoney(total), QStringLiteral("qr_code_scanner"),
                            QColor(0x8E24AA), cards));
  row->addWidget(qrTipsCard(QStringLiteral("Count"), QString::number(tips_.size()), QStringLiteral("receipt"),
                            QColor(0x1E88E5), cards));
  column_->addWidget(cards);
  if (loading_) {
    auto* spinner = new QProgressBar(this);
    spinner->setObjectName(QStringLiteral("qrTipsLoading"));
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    column_->addWidget(spinner);
    column_->addStretch(1);
    return;
  }
  if (tips_.empty()) {
    // A read that failed is no day without tips.
    auto* none = new QLabel(error_ ? QStringLiteral("Could not load the QR tips: ") + *error_
                                   : QStringLiteral("No QR tip payments for this date"),
                            this);
    none->setObjectName(QStringLiteral("qrTipsEmpty"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color:%1;").arg(p.onSurfaceVariant.name()));
    column_->addWidget(none, 1);
    return;
  }
  table_ = new QTableWidget(static_cast<int>(tips_.size()), 5, this);
  table_->setObjectName(QStringLiteral("qrTipsTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Order"), QStringLiteral("Gateway"), QStringLiteral("Last 4"),
                                     QStringLiteral("Tip"), QStringLiteral("Paid At")});
  // The theme's surface, so the rows read in the dark theme too; the heading tinted 5 %.
  table_->setStyleSheet(
      QStringLiteral("QTableWidget{background:%1;color:%2;gridline-color:%3;border:1px solid %3;}"
                     "QHeaderView::section{background:%4;color:%2;border:none;padding:4px 8px;}")
          .arg(p.surface.name(), p.onSurface.name(), p.outlineVariant.name(),
               qrTipsTint(p.surface, p.primary, 0.05).name()));
  table_->setShowGrid(false);
  // The item exists only once the labels are set. Its own alignment wins over the header's
  // default, so the Tip heading stands right, like its amounts.
  table_->horizontalHeaderItem(3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (int i = 0; i < static_cast<int>(tips_.size()); ++i) {
    const auto& t = tips_[static_cast<std::size_t>(i)];
    // The order of the cells must match the header labels above, and column 3 must stay the tip,
    // as it is the one aligned right.
    const QStringList cells{t.dailySeq ? QStringLiteral("#") + QString::number(*t.dailySeq) : QStringLiteral("-"),
                            t.gateway.toUpper(), t.last4.value_or(QStringLiteral("-")), qrTipsMoney(t.tipAmount),
                            qrTipPaidAtText(t.paidAt)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      else item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      table_->setItem(i, c, item);
    }
  }
  column_->addWidget(table_, 1);
}

}  // namespace kestrio::reports
