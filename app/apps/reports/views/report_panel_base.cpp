/*
 * Builds the frame of a dated report, a date chip above an exchangeable body, and the cards and
 * lists that fill such a body. DayReportView reads one day's rows when it is first shown and puts
 * a spinner, an error with a retry button, the report or an empty note into its ReportPanelBase. A
 * picked date does not change the view directly: it goes out through the date callback, and the
 * host hands it back through setReport, which reloads if the day or the store is new. Loads may
 * overlap, and a generation number lets only the latest one draw.
 */
#include "app/apps/reports/views/report_panel_base.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/router/detached_task.h"
#include "app/services/reports/report_reads.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

// How far the picker reaches on either side of today, in days. Seen from 10 March 2026 it runs
// from 10 March 2025 to 10 March 2027.
constexpr int kReportPickDays = 365;

// Plain text, so that a name or message containing "<" is shown as it is and not read as markup. A
// null role leaves the label unstyled.
QLabel* reportPanelLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

}  // namespace

// The locale is fixed, so the chip reads the same on any system: 15:00 on 10 March 2026 gives
// "Tuesday, Mar 10 2026 • 15:00:00".
QString reportChipText(const QDateTime& date) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(date, QStringLiteral("dddd, MMM d yyyy \u2022 HH:mm:ss"));
}

ReportPanelBase::ReportPanelBase(QDateTime date, DateChange onDateChange, std::function<QDateTime()> now,
                                 QWidget* parent)
    : QWidget(parent), date_(std::move(date)), onDateChange_(std::move(onDateChange)), now_(std::move(now)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(16);
  chip_ = new QPushButton(this);
  chip_->setObjectName(QStringLiteral("reportDateChip"));
  ui::setRole(chip_, "chip");
  QFont bold = chip_->font();
  bold.setBold(true);
  chip_->setFont(bold);
  auto* chipRow = new QHBoxLayout;
  chipRow->addWidget(chip_);
  chipRow->addStretch(1);
  column_->addLayout(chipRow);
  // Only now does the chip exist, and setDate writes to it.
  setDate(date_);
  connect(chip_, &QPushButton::clicked, this, [this] { runDetached(pickDate()); });
}

// Changes the chip and nothing else. It does not call the date callback, so a host can hand a date
// back from that callback without starting a loop.
void ReportPanelBase::setDate(const QDateTime& date) {
  date_ = date;
  chip_->setText(reportChipText(date_) + QStringLiteral("  ") + iconGlyph(QStringLiteral("calendar_today")));
}

// Takes over `body` and removes the one before it; null leaves the space below the chip blank.
void ReportPanelBase::setBody(QWidget* body) {
  if (body_) {
    // deleteLater is needed because the old body may be in the middle of a signal: a click on
    // Retry starts a load that replaces the very box holding the button. Hiding it first keeps old
    // and new from sharing the column until the event loop deletes it.
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  if (body_) column_->addWidget(body_, 1);
}

QCoro::Task<> ReportPanelBase::pickDate() {
  // The panel can be destroyed while the picker is open, so after the wait no member may be
  // touched before `self` is checked.
  QPointer<ReportPanelBase> self(this);
  const QDate today = (now_ ? now_() : QDateTime::currentDateTime()).date();
  const auto picked = co_await kestrio::pickDate(this, date_.date(), today.addDays(-kReportPickDays),
                                                 today.addDays(kReportPickDays));
  // A cancelled pick ends here and the date stays as it was.
  if (!self || !picked) co_return;
  // A picked day arrives at its midnight.
  if (onDateChange_) onDateChange_(QDateTime(*picked, QTime(0, 0)));
}

SummaryList::SummaryList(const std::vector<SummaryRow>& rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("summaryList"));
  ui::setRole(this, "card");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  for (const SummaryRow& row : rows) {
    auto* line = new QHBoxLayout;
    auto* label = reportPanelLabel(row.label, row.header ? "strong" : nullptr, this);
    // A header row shows dashes where the value would be; its own `value` is ignored.
    auto* value = reportPanelLabel(row.header ? QStringLiteral("--------------") : row.value,
                                   row.header ? nullptr : "caption", this);
    if (row.header) {
      QFont f = label->font();
      f.setBold(true);
      label->setFont(f);
    }
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(label, 1);
    line->addWidget(value);
    column->addLayout(line);
  }
}

QString ReportPlaceholder::text(const QString& label) {
  return QStringLiteral("Details and filters for \"%1\" will appear here.").arg(label);
}

ReportPlaceholder::ReportPlaceholder(const QString& label, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reportPlaceholder"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  auto* box = new QWidget(this);
  ui::setRole(box, "card");
  box->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 24, 24, 24);
  auto* text = reportPanelLabel(ReportPlaceholder::text(label), nullptr, box);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  outer->addWidget(box);
  // The stretch takes up the spare height and keeps the box at the top.
  outer->addStretch(1);
}

// One colour sets the whole card: at 10 percent behind it, at 18 percent behind the icon, and in
// full for the icon and the value.
QWidget* reportSummaryCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                           QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("reportSummaryCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector names the card, so its background and rounded corners do not pass down to the
  // labels inside.
  card->setStyleSheet(QStringLiteral("#reportSummaryCard { background: %1; border-radius: 12px; }")
                          .arg(ui::css(ui::withAlpha(color, 0.10))));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  auto* glyph = reportPanelLabel(iconGlyph(icon), nullptr, card);
  glyph->setAlignment(Qt::AlignCenter);
  glyph->setFixedSize(40, 40);
  glyph->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 20px;")
                           .arg(ui::css(ui::withAlpha(color, 0.18)), ui::css(color)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = reportPanelLabel(title, nullptr, card);
  titleLabel->setObjectName(QStringLiteral("reportCardTitle"));
  titleLabel->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
  auto* valueLabel = reportPanelLabel(value, nullptr, card);
  valueLabel->setObjectName(QStringLiteral("reportCardValue"));
  valueLabel->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;").arg(ui::css(color)));
  texts->addWidget(titleLabel);
  texts->addWidget(valueLabel);
  row->addWidget(glyph);
  row->addLayout(texts, 1);
  return card;
}

QWidget* reportCardRow(const std::vector<QWidget*>& cards, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (QWidget* card : cards) {
    // The row becomes the owner, so the cards are deleted with it, whatever parent they were made
    // with. The equal stretch gives them equal shares of the width.
    card->setParent(row);
    layout->addWidget(card, 1);
  }
  return row;
}

SummaryListCard::SummaryListCard(const QString& title, const std::vector<SummaryRow>& rows,
                                 std::function<void()> onPrint, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("summaryListCard"));
  ui::setRole(this, "card");
  setAttribute(Qt::WA_StyledBackground);
  // The colours are read once, here, so the parent must already carry its theme.
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  auto* heading = reportPanelLabel(title, nullptr, this);
  QFont hf = heading->font();
  hf.setBold(true);
  hf = ui::scaledFont(hf, 1.15);
  heading->setFont(hf);
  print_ = new QPushButton(iconGlyph(QStringLiteral("print")), this);
  print_->setObjectName(QStringLiteral("summaryListPrint"));
  ui::setRole(print_, "icon");
  print_->setToolTip(QStringLiteral("Print"));
  // An empty callback is allowed: the button is still there, but a click does nothing.
  connect(print_, &QPushButton::clicked, this, [onPrint = std::move(onPrint)] {
    if (onPrint) onPrint();
  });
  head->addWidget(heading, 1);
  head->addWidget(print_);
  column->addLayout(head);
  column->addSpacing(8);
  // Counts the value rows through the whole list and does not start again at a header. For header,
  // A, B, header, C the shaded rows are A and C.
  int plain = 0;
  bool first = true;
  for (const SummaryRow& row : rows) {
    auto* line = new QWidget(this);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setObjectName(QStringLiteral("summaryListRow"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(10, 6, 10, 6);
    auto* label = reportPanelLabel(row.label, nullptr, line);
    layout->addWidget(label, 1);
    if (row.header) {
      // Space is put before each section except when the header is the very first row.
      if (!first) column->addSpacing(16);
      QFont f = label->font();
      f.setBold(true);
      label->setFont(f);
      line->setStyleSheet(QStringLiteral("#summaryListRow { background: %1; border-radius: 6px; }")
                              .arg(ui::css(ui::withAlpha(p.primary, 0.10))));
    } else {
      auto* value = reportPanelLabel(row.value, nullptr, line);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      layout->addWidget(value);
      // The first, third, fifth ... plain rows are shaded.
      if (plain++ % 2 == 0)
        line->setStyleSheet(QStringLiteral("#summaryListRow { background: %1; border-radius: 4px; }")
                                .arg(ui::css(ui::withAlpha(p.onSurface, 0.04))));
    }
    column->addWidget(line);
    first = false;
  }
}

DayReportView::DayReportView(ReportContext context, QString relation, QDateTime date, DateChange onDateChange,
                             QWidget* parent)
    : DatedReportView(parent), context_(std::move(context)), relation_(std::move(relation)), date_(std::move(date)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Takes `date_` and `context_.now`, since the constructor's own parameters have already been
  // moved from.
  panel_ = new ReportPanelBase(date_, std::move(onDateChange), context_.now, this);
  column->addWidget(panel_);
}

// The first load waits for the first show, so a view that is never opened reads nothing.
// `started_` keeps later shows from reading again.
void DayReportView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(load());
}

void DayReportView::setReport(const QString& storeId, const QDateTime& date) {
  // Has to be worked out before the fields are overwritten. Only the day counts: going from 15:00
  // to 16:00 on the same date changes the chip but reads nothing.
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  panel_->setDate(date_);
  // Before the first show there is nothing to reload; showEvent will load with the values stored
  // here.
  if (reload && started_) runDetached(load());
}

void DayReportView::showState(QWidget* body) { panel_->setBody(body); }

QCoro::Task<> DayReportView::load() {
  QPointer<DayReportView> self(this);
  // Each load takes the next number. If the day changes while load 1 waits, load 2 raises the
  // counter, and load 1 then finds 1 against 2 and leaves without drawing.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  auto* spinner = new QProgressBar;
  spinner->setObjectName(QStringLiteral("reportLoading"));
  // An empty range turns the bar into a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(160);
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
  holderLayout->addStretch(1);
  showState(holder);

  // This failure stands when the context has no reader, so the view ends in its error state
  // instead of spinning on.
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  const QString ymd = date_.date().toString(Qt::ISODate);
  if (context_.reader) rows = co_await context_.reader->dayRows(relation_, context_.storeId, ymd);
  // A newer load, or a gone view, owns the screen.
  if (!self || generation != generation_) co_return;
  // Reached by the newest load only, so an older one coming back late cannot clear the flag while
  // the newer is still reading.
  loading_ = false;
  if (!rows.ok()) {
    error_ = QString::fromStdString(rows.message());
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    auto* text = reportPanelLabel(QStringLiteral("Error: ") + error_, "error", box);
    text->setObjectName(QStringLiteral("reportError"));
    text->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("Retry"), box);
    retry->setObjectName(QStringLiteral("reportRetry"));
    ui::setRole(retry, "filled");
    // A retry is an ordinary new load with its own number, for whatever store and day are set by
    // then.
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(load()); });
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    showState(box);
  } else if (QWidget* body = buildBody(rows.value())) {
    // A null result from buildBody means the rows hold nothing to show and leads to the empty note
    // below. Otherwise the scroll area takes ownership of the body and both go when the next state
    // replaces them.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    showState(scroll);
  } else {
    auto* empty = reportPanelLabel(QStringLiteral("No data available"), nullptr, nullptr);
    empty->setObjectName(QStringLiteral("reportEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    showState(empty);
  }
  // Sent after a report, an error or the empty note alike, once the new state is in place. A load
  // that was overtaken sends nothing.
  emit loaded();
}

}  // namespace kestrio::reports
