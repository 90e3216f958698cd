/*
 * Lists the tips and gratuity of a range of dates, grouped by a rule the caller supplies, and
 * prints the list on a receipt. A load reads the order rows and folds them into lines; a line
 * opens into its days, and a day into the tiles of its orders. Taps and loads change the state
 * held here, and `rebuild` draws the bar and body again from it. A day's tiles are fetched when it
 * is first opened and kept until a load succeeds. Reads are coroutines, so whatever changes state
 * after one first checks that the report still exists, and loads and tile fetches also that their
 * answer is still wanted.
 */
#include "app/apps/reports/views/tip_range_report.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/reports/views/report_tile_grid.h"
#include "app/apps/reports/views/voided_orders_report.h"
#include "app/domain/reports/report_values.h"
#include "app/router/detached_task.h"
#include "app/services/printing/printer_base.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

// Characters on one printed line. The columns in `buildPrintableTipRange` must add up to it: 28
// for the name, 12 for the total and 8 for the orders.
constexpr int kTipRangeColumns = 48;
// How many days before and after today the range picker offers.
constexpr int kTipRangePickDays = 365;

QString tipRangeMoney(double x) { return QString::fromStdString(moneyGrouped(x, ",")); }

// The text form of a column ("" when missing), trimmed.
QString tipRangeColumnText(const Json& row, const QString& column) {
  // Looked up with `find` because `operator[]` on a const JSON object must not be used with a key
  // that is missing.
  const auto it = row.find(column.toStdString());
  if (it == row.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
  // Other types use their JSON text, so an id stored as the number 17 and one stored as "17" both
  // give "17" and fall together.
  return QString::fromStdString(it->dump()).trimmed();
}

// Adds an id once and keeps the order in which ids were met. The size of the list is therefore the
// number of different orders, however many rows each has.
void tipRangeAddId(std::vector<QString>& ids, const QString& id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

QLabel* tipRangeLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  // Names and error messages come from data; as plain text, a name such as "<b>Al" is shown as
  // written and not read as markup.
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// A widget that reports a press, for the line and day headings.
class TipRangeTapArea : public QWidget {
 public:
  TipRangeTapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // A QWidget subclass does not paint a style sheet background without this attribute, and the
    // selected line is marked by exactly such a background.
    setAttribute(Qt::WA_StyledBackground);
  }

 protected:
  // The tap counts on release and only inside the area, so sliding off before letting go cancels
  // it. The callback can lead to a rebuild that discards this very widget, which is why `rebuild`
  // defers its deletions.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

QLabel* tipRangePill(const ui::Palette& p, const QString& text, int minWidth, QWidget* parent) {
  auto* pill = tipRangeLabel(text, parent, "tipRangePill");
  pill->setAlignment(Qt::AlignCenter);
  pill->setMinimumWidth(minWidth);
  QFont f = pill->font();
  f.setBold(true);
  f.setPointSize(12);
  pill->setFont(f);
  pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 3px 10px;")
                          .arg(ui::css(ui::withAlpha(p.primaryContainer, 0.65)), ui::css(p.onPrimaryContainer)));
  return pill;
}

// Right-aligns a value in its column and cuts a longer one to the width, so one large value cannot
// push the line past the paper. "$42.50" in 12 columns gets six spaces in front.
QString tipRangeRight(const QString& value, int width) {
  return value.size() > width ? value.left(width) : value.rightJustified(width, QLatin1Char(' '));
}

}  // namespace

// Folds the rows into one line per group and, within it, one entry per date. The rows should
// arrive newest first, because the first row of a group gives the line its name.
std::vector<TipRangeLine> tipRangeLines(const Json& rows, const TipRangeRule& rule) {
  std::vector<TipRangeLine> lines;
  // Runs parallel to `lines`: ids[i] holds the different orders of lines[i]. Both grow together
  // and are sorted only after the counts have been taken.
  std::vector<std::vector<QString>> ids;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      if (!row.is_object()) continue;
      const auto group = rule.group(tipRangeColumnText(row, rule.idColumn), tipRangeColumnText(row, rule.nameColumn));
      // The rule decides what belongs in the report; a row it gives no group is left out of every
      // sum.
      if (!group) continue;
      auto it = std::find_if(lines.begin(), lines.end(), [&](const TipRangeLine& l) { return l.key == group->key; });
      if (it == lines.end()) {
        // The first row met, the newest date, names the line.
        lines.push_back({group->key, group->name, 0, 0, 0, {}});
        ids.emplace_back();
        // Appending may move the vector's storage, so the old iterator is not used again.
        it = lines.end() - 1;
      }
      std::vector<QString>& lineIds = ids[static_cast<std::size_t>(it - lines.begin())];
      const double grat = readAmount(row.value("grat_total", Json()));
      const double tip = readAmount(row.value("credit_tip", Json()));
      const QString orderId = tipRangeColumnText(row, QStringLiteral("order_id"));
      const QString date = tipRangeColumnText(row, QStringLiteral("y_m_d"));
      it->gratuity += grat;
      it->creditTip += tip;
      // Orders are counted per line and per day separately. An order with rows on two dates counts
      // once for the line but once in each of the days, so the day counts can add up to more than
      // the line's.
      tipRangeAddId(lineIds, orderId);
      auto day = std::find_if(it->days.begin(), it->days.end(), [&](const TipRangeDay& d) { return d.date == date; });
      if (day == it->days.end()) {
        it->days.push_back({date, 0, 0, {}});
        day = it->days.end() - 1;
      }
      day->gratuity += grat;
      day->creditTip += tip;
      tipRangeAddId(day->orderIds, orderId);
    }
  }
  // Has to come before the sort, while index i still means the same group in both vectors.
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].orders = static_cast<std::int64_t>(ids[i].size());
  // Highest total first. Equal totals keep the order in which they were met: 5.00, 9.00, 5.00
  // becomes the second line, then the first, then the third.
  std::stable_sort(lines.begin(), lines.end(), [](const TipRangeLine& a, const TipRangeLine& b) { return a.total() > b.total(); });
  return lines;
}

// Asks for the range's rows with just the columns `tipRangeLines` reads, plus the voided flag. The
// id and name columns come from the rule, so one query serves each kind of grouping.
ReportQuery tipRangeQuery(const QString& storeId, const DateRange& range, const TipRangeRule& rule) {
  ReportQuery q;
  q.relation = QStringLiteral("order_facts");
  q.select = QStringLiteral("order_id,y_m_d,%1,%2,credit_tip,grat_total,order_voided").arg(rule.idColumn, rule.nameColumn);
  // Both ends of the range are included, so a range with the same start and end covers that one
  // day.
  q.filters = {{QStringLiteral("store_id"), QStringLiteral("eq"), storeId.toStdString()},
               {QStringLiteral("y_m_d"), QStringLiteral("gte"), range.start.toString(Qt::ISODate).toStdString()},
               {QStringLiteral("y_m_d"), QStringLiteral("lte"), range.end.toString(Qt::ISODate).toStdString()},
               {QStringLiteral("order_voided"), QStringLiteral("neq"), true}};
  // Either amount is enough: a row with no credit tip but a gratuity of 5.00 is wanted, while one
  // with neither adds nothing to the report.
  q.anyOf = {{QStringLiteral("credit_tip"), QStringLiteral("gt"), 0}, {QStringLiteral("grat_total"), QStringLiteral("gt"), 0}};
  // Newest date first, which `tipRangeLines` relies on when it names a line.
  q.order.emplace_back(QStringLiteral("y_m_d"), false);
  return q;
}

// Asks for the tile columns of the given orders on one date. The date filter matters when an order
// has rows on several days, as only the opened day's rows belong under it.
ReportQuery tipRangeTilesQuery(const QString& storeId, const std::vector<QString>& orderIds, const QString& date) {
  ReportQuery q;
  q.relation = QStringLiteral("order_facts");
  q.select = reportTileColumnsSelect();
  Json ids = Json::array();
  for (const QString& id : orderIds) ids.push_back(id.toStdString());
  q.filters = {{QStringLiteral("store_id"), QStringLiteral("eq"), storeId.toStdString()},
               {QStringLiteral("y_m_d"), QStringLiteral("eq"), date.toStdString()},
               {QStringLiteral("order_id"), QStringLiteral("in"), ids}};
  q.order.emplace_back(QStringLiteral("created_at"), false);
  return q;
}

// Gives text such as "2026-03-04 ~ 2026-03-10", the same on the range button and on the receipt.
QString tipRangeText(const DateRange& range) {
  return range.start.toString(Qt::ISODate) + QStringLiteral(" ~ ") + range.end.toString(Qt::ISODate);
}

// Builds the whole receipt as one string from its arguments alone, so it can run after the report
// has changed or closed.
QString buildPrintableTipRange(const TipRangeRule& rule, const QString& rangeText, const ReportPrintContext& context,
                               const std::vector<TipRangeLine>& lines) {
  PrinterOptions options;
  options.is80mm = true;
  PrinterBase printer(options);
  const QString esc = QString::fromLatin1("\x1B");
  double sum = 0;
  for (const TipRangeLine& l : lines) sum += l.total();
  QString out = printer.buildStoreHeader(context.storeData);
  out += reportTitleText(rule.title);
  out += reportInfoLine(QStringLiteral("Range: ") + rangeText);
  out += reportInfoLine(QStringLiteral("Printed: ") + context.printTime);
  out += QString(kTipRangeColumns, QLatin1Char('=')) + QLatin1Char('\n');
  out += rule.linesLabel + QStringLiteral(": ") + QString::number(lines.size()) + QLatin1Char('\n');
  out += QStringLiteral("Total Tips: $") + QString::fromStdString(fixedText(sum, 2)) + QLatin1Char('\n');
  out += QString(kTipRangeColumns, QLatin1Char('-')) + QLatin1Char('\n');
  // ESC E followed by 1 turns bold on and by 0 turns it off. The bytes are appended as characters
  // because a zero byte inside a C string would end it. The fixed text is 12 + 8 characters wide,
  // to stand over the total and order columns.
  out += esc + QStringLiteral("E") + QChar(1) + rule.nameHeading.leftJustified(28, QLatin1Char(' ')) +
         QStringLiteral("       Total  Orders") + esc + QStringLiteral("E") + QChar(0) + QLatin1Char('\n');
  out += QString(kTipRangeColumns, QLatin1Char('-')) + QLatin1Char('\n');
  for (const TipRangeLine& l : lines) {
    // A name is cut to 28 characters and then padded to 28, so the amounts line up whatever its
    // length; "Ann Lee" gets 21 spaces after it.
    out += l.name.left(28).leftJustified(28, QLatin1Char(' ')) +
           tipRangeRight(QStringLiteral("$") + QString::fromStdString(fixedText(l.total(), 2)), 12) +
           tipRangeRight(QString::number(l.orders), 8) + QLatin1Char('\n');
  }
  out += QString(kTipRangeColumns, QLatin1Char('=')) + QLatin1Char('\n') + QLatin1Char('\n');
  return out;
}

TipRangeReport::TipRangeReport(ReportContext context, TipRangeRule rule, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), rule_(std::move(rule)) {
  setObjectName(rule_.objectName);
  // The host's clock is preferred, so the range can start from the host's idea of today; the
  // system clock serves when none is given.
  const QDate today = (context_.now ? context_.now() : QDateTime::currentDateTime()).date();
  // Both ends count, so an `initialDaysBack` of 6 gives seven dates.
  range_ = {today.addDays(-rule_.initialDaysBack), today};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);
  // This widget and `column_` below stay for the report's lifetime; `rebuild` only replaces what
  // is inside them.
  top_ = new QWidget(this);
  outer->addWidget(top_);
  auto* body = new QWidget(this);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body, 1);
  rebuild();
}

void TipRangeReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget appears again. Without the flag, coming back to the
  // report would reload it and close whatever was open.
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void TipRangeReport::setRange(const DateRange& range) {
  range_ = range;
  rebuild();
  runDetached(_load());
}

// Reads the rows of the current range and replaces the lines when the read succeeds. It may be
// started again while an earlier load is still waiting.
QCoro::Task<> TipRangeReport::_load() {
  QPointer<TipRangeReport> self(this);
  // Only the latest load, of the range the button shows, is kept.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  rebuild();
  // The answer that stands when there is no reader, so that case takes the same error path as a
  // failed read.
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  if (context_.reader) rows = co_await context_.reader->read(tipRangeQuery(context_.storeId, range_, rule_));
  // Suppose a week is loading and a month is picked: the week's load is 1 and the month's is 2. If
  // the week's answer comes last, 1 no longer matches and it is dropped. Clearing `loading_` is
  // left to the newest load.
  if (!self || generation != generation_) co_return;
  if (rows.ok()) {
    lines_ = tipRangeLines(rows.value(), rule_);
    cache_.clear();
    // Tile fetches still under way carry the old number and drop their answer, even if the same
    // line and day have been opened again since.
    ++cacheGeneration_;
    openDays_.clear();
    selected_.reset();
    expanded_.reset();
  } else {
    // The earlier lines are kept, but the body shows the error in their place, and printing is
    // refused for as long as the error stands.
    error_ = QString::fromStdString(rows.message());
  }
  loading_ = false;
  rebuild();
  // Sent after a failed load as well, but not for one that a newer load has replaced.
  emit loaded();
}

QCoro::Task<> TipRangeReport::_pickRange() {
  QPointer<TipRangeReport> self(this);
  const QDate today = (context_.now ? context_.now() : QDateTime::currentDateTime()).date();
  const auto picked =
      co_await pickDateRange(this, range_, today.addDays(-kTipRangePickDays), today.addDays(kTipRangePickDays));
  // No value means that no range was chosen, and the report stays as it is.
  if (!self || !picked) co_return;
  setRange(*picked);
}

// The ids and the date are taken by value because the coroutine can outlive the caller's
// variables.
QCoro::Task<TipTilesResult> TipRangeReport::_fetchOrderTiles(std::vector<QString> orderIds, QString date) {
  std::vector<QString> ids;
  // A row without an order id left an empty text in the list, which names no order to fetch.
  for (const QString& id : orderIds)
    if (!id.isEmpty()) ids.push_back(id);
  // With no ids left the day simply has no tiles; that is a success, and no read is made.
  if (ids.empty()) co_return TipTilesResult::success(ReportReadOutcome::ok, {});
  if (!context_.reader) co_return TipTilesResult::failure(ReportReadOutcome::failed, "no backend");
  // Nothing below touches a member, so this part can finish even if the report closes during the
  // read.
  ReportRowsResult rows = co_await context_.reader->read(tipRangeTilesQuery(context_.storeId, ids, date));
  if (!rows.ok()) co_return TipTilesResult::failure(ReportReadOutcome::failed, rows.message());
  std::vector<RecallTileData> tiles;
  // `tileFromOrder` is handed the row under a "facts" key, so the bare row is wrapped first.
  for (const Json& row : rows.value()) tiles.push_back(tileFromOrder(Json{{"facts", row}}));
  co_return TipTilesResult::success(ReportReadOutcome::ok, std::move(tiles));
}

// Fetches one day's tiles into the cache entry that `toggleDay` made for it. The generation passed
// in is the one current when the day was opened.
QCoro::Task<> TipRangeReport::fillTiles(QString cacheKey, std::vector<QString> orderIds, QString date,
                                        int cacheGeneration) {
  QPointer<TipRangeReport> self(this);
  TipTilesResult result = co_await _fetchOrderTiles(std::move(orderIds), std::move(date));
  // A reload since then cleared the entry this fetch was for.
  if (!self || cacheGeneration != cacheGeneration_) co_return;
  auto it = cache_.find(cacheKey);
  if (it == cache_.end()) co_return;
  // Success and failure both end the waiting state. A failure stays in the cache too, so closing
  // and opening the day shows its message again until a load succeeds.
  it->second.pending = false;
  if (result.ok()) it->second.tiles = std::move(result).value();
  else it->second.error = QString::fromStdString(result.message());
  rebuild();
  emit tilesLoaded();
}

// Repeated taps on a line go through three steps: select, expand, fold. A tap on another line
// selects that one and closes the open detail.
void TipRangeReport::tapLine(const QString& key) {
  if (selected_ != key) {
    selected_ = key;
    expanded_.reset();
    rebuild();
    return;
  }
  if (expanded_ == key) {
    // Reset before the animation starts, so a rebuild from elsewhere in the meantime already draws
    // the list without the detail.
    expanded_.reset();
    // The detail folds away before the list is drawn without it.
    auto* detail = findChild<QWidget*>(QStringLiteral("expanded_") + key);
    // With no detail on screen there is nothing to animate, and the list is redrawn at once.
    if (!detail) {
      rebuild();
      return;
    }
    auto* group = new QParallelAnimationGroup(this);
    auto* size = new QPropertyAnimation(detail, "maximumHeight", group);
    size->setDuration(kDetailMs);
    size->setStartValue(detail->height());
    size->setEndValue(0);
    size->setEasingCurve(QEasingCurve::InCubic);
    group->addAnimation(size);
    // The opening animation removes this effect when it ends, so it is found only when the line is
    // folded before it has fully opened. Otherwise only the height is animated.
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(detail->graphicsEffect())) {
      auto* opacity = new QPropertyAnimation(fade, "opacity", group);
      opacity->setDuration(kDetailMs);
      opacity->setStartValue(1.0);
      opacity->setEndValue(0.0);
      opacity->setEasingCurve(QEasingCurve::InCubic);
      group->addAnimation(opacity);
    }
    QPointer<TipRangeReport> self(this);
    // The folded detail and the line's arrow stay as drawn until this rebuild replaces them.
    connect(group, &QAnimationGroup::finished, this, [self] { if (self) self->rebuild(); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return;
  }
  expanded_ = key;
  // Asks `buildDetail` to animate this one time. Later rebuilds, such as those for arriving tiles,
  // draw the open detail straight away.
  animateOpen_ = key;
  rebuild();
}

void TipRangeReport::toggleDay(const QString& key, const QString& date) {
  // `buildDay` composes the same "key|date" text; the two must stay alike, or an opened day would
  // not find its state or its tiles.
  const QString cacheKey = key + QLatin1Char('|') + date;
  // Closing forgets only that the day is open. Its tiles stay in `cache_`, so opening it again
  // needs no read.
  if (openDays_.contains(cacheKey)) {
    openDays_.remove(cacheKey);
    rebuild();
    return;
  }
  openDays_.insert(cacheKey);
  if (!cache_.count(cacheKey)) {
    std::vector<QString> ids;
    for (const TipRangeLine& l : lines_)
      if (l.key == key)
        for (const TipRangeDay& d : l.days)
          if (d.date == date)
            for (const QString& id : d.orderIds)
              if (!id.isEmpty()) ids.push_back(id);
    // The entry must exist before the fetch starts. With no ids the fetch can finish within this
    // call, and `fillTiles` drops an answer for which it finds no entry.
    cache_[cacheKey] = TileEntry{};
    runDetached(fillTiles(cacheKey, std::move(ids), date, cacheGeneration_));
  }
  rebuild();
}

// Throws away the contents of the bar and the body and builds them anew from the current state.
// Whatever changes what is shown sets its fields first and then calls this.
void TipRangeReport::rebuild() {
  const ui::Palette& p = ui::paletteOf(this);
  QPointer<TipRangeReport> self(this);
  // The bar and the summary.
  delete top_->layout();
  // The deletion is deferred because the call may come from one of these widgets: a click on
  // Refresh starts a load, which rebuilds before the click handler has returned. Hiding them keeps
  // the old and new widgets from showing together.
  for (QWidget* w : top_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
  auto* topColumn = new QVBoxLayout(top_);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(12);
  auto* bar = new QHBoxLayout;
  auto* rangeButton = new QPushButton(QStringLiteral("\U0001F4C6") + QStringLiteral("  ") + tipRangeText(range_), top_);
  rangeButton->setObjectName(QStringLiteral("tipRangeButton"));
  ui::setRole(rangeButton, "chip");
  QFont bold = rangeButton->font();
  bold.setBold(true);
  rangeButton->setFont(bold);
  connect(rangeButton, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_pickRange()); });
  auto* refresh = new QPushButton(iconGlyph(QStringLiteral("restore")) + QStringLiteral("  Refresh"), top_);
  refresh->setObjectName(QStringLiteral("tipRangeRefresh"));
  // Refresh is off during a load, but the range button stays on, as a newly picked range simply
  // replaces the load under way.
  refresh->setEnabled(!loading_);
  connect(refresh, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_load()); });
  auto* print = new QPushButton(iconGlyph(QStringLiteral("print")) + QStringLiteral("  Print"), top_);
  print->setObjectName(QStringLiteral("tipRangePrint"));
  // After a failed load the lines held are those of the earlier range, not of the range shown.
  print->setEnabled(!loading_ && error_.isEmpty() && !lines_.empty());
  connect(print, &QPushButton::clicked, this, [self] { if (self) self->_print(); });
  bar->addWidget(rangeButton);
  bar->addStretch(1);
  bar->addWidget(refresh);
  bar->addWidget(print);
  topColumn->addLayout(bar);
  double sum = 0;
  for (const TipRangeLine& l : lines_) sum += l.total();
  auto* summary = new QWidget(top_);
  summary->setObjectName(QStringLiteral("tipRangeSummary"));
  ui::setRole(summary, "card");
  summary->setAttribute(Qt::WA_StyledBackground);
  auto* summaryRow = new QHBoxLayout(summary);
  summaryRow->setContentsMargins(16, 10, 16, 10);
  summaryRow->setSpacing(8);
  const std::pair<QString, QString> pairs[] = {{rule_.linesLabel, QString::number(lines_.size())},
                                               {QStringLiteral("Total Tips"), tipRangeMoney(sum)}};
  for (const auto& [label, value] : pairs) {
    auto* l = tipRangeLabel(label, summary);
    l->setFont(bold);
    summaryRow->addWidget(l);
    summaryRow->addWidget(tipRangeLabel(value, summary, "tipRangeSummaryValue"));
    summaryRow->addSpacing(24);
  }
  summaryRow->addStretch(1);
  topColumn->addWidget(summary);

  // The body.
  while (QLayoutItem* item = column_->takeAt(0)) {
    // A layout item does not own its widget, so the two are released separately: the item at once,
    // the widget when control is back in the event loop.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* host = column_->parentWidget();
  // The order of these cases matters: after a failed load old lines may still be held, so the
  // error has to be tested before the list.
  if (loading_) {
    auto* spinner = new QProgressBar(host);
    spinner->setObjectName(QStringLiteral("tipRangeLoading"));
    // Equal minimum and maximum make Qt show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    column_->addWidget(spinner, 0, Qt::AlignHCenter);
    column_->addStretch(1);
  } else if (!error_.isEmpty()) {
    auto* icon = tipRangeLabel(QStringLiteral("\u26A0"), host);
    icon->setStyleSheet(QStringLiteral("font-size: 40px; color: %1;").arg(ui::css(p.error)));
    auto* text = tipRangeLabel(error_, host, "tipRangeError");
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.error)));
    auto* retry = new QPushButton(QStringLiteral("Retry"), host);
    retry->setObjectName(QStringLiteral("tipRangeRetry"));
    connect(retry, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_load()); });
    column_->addStretch(1);
    column_->addWidget(icon, 0, Qt::AlignHCenter);
    column_->addWidget(text, 0, Qt::AlignHCenter);
    column_->addWidget(retry, 0, Qt::AlignHCenter);
    column_->addStretch(1);
  } else if (lines_.empty()) {
    auto* empty = tipRangeLabel(QStringLiteral("No tip rows"), host, "tipRangeEmpty");
    empty->setAlignment(Qt::AlignCenter);
    column_->addWidget(empty, 1);
  } else {
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("tipRangeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    bool first = true;
    for (const TipRangeLine& line : lines_) {
      if (!first) {
        auto* divider = new QFrame(list);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.outlineVariant)));
        listColumn->addWidget(divider);
      }
      first = false;
      listColumn->addWidget(buildLine(line, list));
      if (expanded_ == line.key) listColumn->addWidget(buildDetail(line, list));
    }
    listColumn->addStretch(1);
    // The scroll area takes ownership of the list, which was created without a parent.
    scroll->setWidget(list);
    column_->addWidget(scroll, 1);
  }
}

QWidget* TipRangeReport::buildLine(const TipRangeLine& line, QWidget* parent) {
  const ui::Palette& p = ui::paletteOf(this);
  QPointer<TipRangeReport> self(this);
  // Copied for the tap callback, because `line` refers to an element of `lines_`, which a load
  // replaces.
  const QString key = line.key;
  auto* row = new TipRangeTapArea([self, key] { if (self) self->tapLine(key); }, parent);
  row->setObjectName(QStringLiteral("line_") + key);
  const bool selected = selected_ == key;
  if (selected)
    row->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(ui::withAlpha(p.primaryContainer, 0.25))));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(10);
  auto* check = tipRangeLabel(selected ? iconGlyph(QStringLiteral("task_alt")) : QString(), row);
  // The column keeps its width when there is no check mark, so names do not shift as the selection
  // moves.
  check->setFixedWidth(20);
  check->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ui::css(p.primary)));
  auto* name = tipRangeLabel(line.name, row, "tipRangeName");
  QFont f = name->font();
  f.setBold(true);
  name->setFont(f);
  name->setMinimumWidth(40);
  // The label's own width is ignored, so a long name cannot widen the row; it takes the space that
  // the pills and the arrow leave.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setStyleSheet(QStringLiteral("background: transparent;"));
  // Measured after the bold font was set, since bold text is wider. The tooltip holds the full
  // name.
  const QString shown = name->fontMetrics().elidedText(line.name, Qt::ElideRight, 260);
  name->setText(shown);
  name->setToolTip(line.name);
  layout->addWidget(check);
  layout->addWidget(name, 1);
  layout->addWidget(tipRangePill(p, tipRangeMoney(line.total()), 110, row));
  layout->addWidget(tipRangePill(p, QStringLiteral("%1 ord").arg(line.orders), 84, row));
  auto* arrow = tipRangeLabel(expanded_ == key ? QStringLiteral("\u25B4") : QStringLiteral("\u25BE"), row);
  arrow->setStyleSheet(QStringLiteral("background: transparent;"));
  layout->addWidget(arrow);
  return row;
}

QWidget* TipRangeReport::buildDetail(const TipRangeLine& line, QWidget* parent) {
  const ui::Palette& p = ui::paletteOf(this);
  auto* detail = new QWidget(parent);
  // `tapLine` looks the detail up by this name in order to fold it.
  detail->setObjectName(QStringLiteral("expanded_") + line.key);
  auto* column = new QVBoxLayout(detail);
  column->setContentsMargins(44, 4, 12, 12);
  column->setSpacing(8);
  auto* sums = new QHBoxLayout;
  const std::pair<const char*, double> figures[] = {{"Grat", line.gratuity}, {"Credit Tip", line.creditTip}, {"Total", line.total()}};
  for (const auto& [label, value] : figures) {
    auto* l = tipRangeLabel(QString::fromLatin1(label), detail);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.onSurfaceVariant)));
    sums->addWidget(l);
    auto* v = tipRangeLabel(tipRangeMoney(value), detail, "tipRangeDetailValue");
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    sums->addWidget(v);
    sums->addSpacing(20);
  }
  sums->addStretch(1);
  column->addLayout(sums);
  // A copy is sorted, so `lines_` keeps its order. ISO dates sort as text: "2026-03-10" is greater
  // than "2026-03-09" and comes first.
  auto days = line.days;
  std::stable_sort(days.begin(), days.end(), [](const TipRangeDay& a, const TipRangeDay& b) { return a.date > b.date; });
  for (const TipRangeDay& day : days) column->addWidget(buildDay(line, day, detail));
  if (animateOpen_ == line.key) {
    // Cleared before the animation is set up, so the next rebuild does not play it again.
    animateOpen_.reset();
    auto* fade = new QGraphicsOpacityEffect(detail);
    fade->setOpacity(0);
    detail->setGraphicsEffect(fade);
    // The detail starts with no height and fully transparent, so it does not flash at full size
    // before the first animation step.
    detail->setMaximumHeight(0);
    auto* group = new QParallelAnimationGroup(detail);
    auto* size = new QPropertyAnimation(detail, "maximumHeight", group);
    size->setDuration(kDetailMs);
    size->setStartValue(0);
    // This is only an upper limit for the height; the layout still gives the detail no more than
    // it needs.
    size->setEndValue(detail->sizeHint().height() + 400);
    size->setEasingCurve(QEasingCurve::OutCubic);
    auto* opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setDuration(kDetailMs);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    opacity->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(size);
    group->addAnimation(opacity);
    // Lifting the limit lets the detail grow when the tiles of an opened day arrive later. The
    // detail is the connection's context and the group's parent, so a rebuild in mid-animation
    // takes both away with it.
    connect(group, &QAnimationGroup::finished, detail, [detail] {
      detail->setMaximumHeight(QWIDGETSIZE_MAX);
      detail->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
  }
  return detail;
}

// Draws one day as a card: a heading that can be tapped and, while the day is open, whatever the
// cache holds for it.
QWidget* TipRangeReport::buildDay(const TipRangeLine& line, const TipRangeDay& day, QWidget* parent) {
  const ui::Palette& p = ui::paletteOf(this);
  QPointer<TipRangeReport> self(this);
  const QString cacheKey = line.key + QLatin1Char('|') + day.date;
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("day_") + cacheKey);
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(8);
  // Copies for the callback: `day` belongs to a sorted list that is gone once `buildDetail`
  // returns.
  const QString key = line.key, date = day.date;
  auto* head = new TipRangeTapArea([self, key, date] { if (self) self->toggleDay(key, date); }, card);
  head->setObjectName(QStringLiteral("dayHead"));
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  auto* dateLabel = tipRangeLabel(day.date, head);
  QFont heavy = dateLabel->font();
  heavy.setWeight(QFont::Black);
  dateLabel->setFont(heavy);
  auto* total = tipRangeLabel(tipRangeMoney(day.total()), head, "dayTotal");
  QFont tab = total->font();
  total->setFont(tab);
  total->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.primary)));
  auto* count = tipRangeLabel(QStringLiteral("%1 orders").arg(day.orderIds.size()), head, "dayCount");
  count->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.onSurfaceVariant)));
  const bool open = openDays_.contains(cacheKey);
  headRow->addWidget(dateLabel);
  headRow->addSpacing(12);
  headRow->addWidget(total);
  headRow->addSpacing(12);
  headRow->addWidget(count);
  headRow->addStretch(1);
  headRow->addWidget(tipRangeLabel(open ? QStringLiteral("\u25B4") : QStringLiteral("\u25BE"), head));
  column->addWidget(head);
  if (!open) return card;
  const auto it = cache_.find(cacheKey);
  if (it == cache_.end()) return card;
  const TileEntry& entry = it->second;
  // Waiting is tested first, because an entry still being fetched has no tiles yet and would
  // otherwise read "No orders".
  if (entry.pending) {
    auto* spinner = new QProgressBar(card);
    spinner->setObjectName(QStringLiteral("dayLoading"));
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(120);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (!entry.error.isEmpty()) {
    auto* failed = tipRangeLabel(QStringLiteral("Load failed: ") + entry.error, card, "dayError");
    failed->setWordWrap(true);
    failed->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.error)));
    column->addWidget(failed);
  } else if (entry.tiles.empty()) {
    column->addWidget(tipRangeLabel(QStringLiteral("No orders"), card, "dayEmpty"));
  } else {
    // Tiles use the store's locale, or "en" when the report has no store.
    column->addWidget(
        new ReportTileGrid(entry.tiles, 0, context_.store ? context_.store->locale() : QStringLiteral("en"), card));
  }
  return card;
}

void TipRangeReport::_print() {
  // After a failed load the lines may belong to another range than the one shown, so they are not
  // printed.
  if (!context_.store || !error_.isEmpty()) return;
  auto say = [this](const QString& text) {
    if (context_.snack) context_.snack(text, 4000);
  };
  // Without a station no receipt row is looked up.
  const ReportStationLookup lookup =
      context_.store->station() ? ReportStationLookup::station1WhenNone : ReportStationLookup::none;
  // Checked ahead of the empty list, so with neither a printer nor any lines the message is the
  // one about the printer.
  if (reportPrinterTarget(*context_.store, lookup).ip.isEmpty()) {
    say(QStringLiteral("No receipt printer configured"));
    return;
  }
  if (lines_.empty()) {
    say(QStringLiteral("Nothing to print"));
    return;
  }
  ReportPrintRequest request;
  request.successMessage = rule_.printedMessage;
  request.lookup = lookup;
  request.transport = context_.printerTransport;
  request.now = context_.now;
  QPointer<TipRangeReport> self(this);
  // Everything the job needs is passed as a parameter, since a coroutine keeps its parameters but
  // not the captures of a lambda that is gone after this statement. The range, rule and lines are
  // copies, so later taps or loads do not alter the receipt. The store is a plain pointer and must
  // outlive the job.
  runDetached([](StoreContext* store, TipRangeRule rule, QString rangeText, std::vector<TipRangeLine> lines,
                 ReportPrintRequest request, QPointer<TipRangeReport> self) -> QCoro::Task<> {
    std::function<QString(const ReportPrintContext&)> build = [rule, rangeText, lines](const ReportPrintContext& c) {
      return buildPrintableTipRange(rule, rangeText, c, lines);
    };
    const QString message = co_await printReport(*store, std::move(build), std::move(request));
    // Printing goes on if the report is closed meanwhile; only the closing message is then left
    // out.
    if (self && self->context_.snack) self->context_.snack(message, 4000);
  }(context_.store, rule_, tipRangeText(range_), lines_, std::move(request), self));
}

}  // namespace kestrio::reports
