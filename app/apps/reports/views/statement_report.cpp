/*
 * Turns the hourly_rollup rows of one store into a statement for a day or a month: totals, detail
 * lines, two pie charts and a printed text. StatementReport holds the store, date, mode, channel,
 * totals and error; rebuild draws the controls and the body from that state, and _load reads the
 * rows of statementQuery and sums them with StatementTotals::fromRollup. The screen and the
 * printout both take their lines from statementRows. A picked date goes out through onDateChange_,
 * and the view's own date changes only when setReport brings one in.
 */
#include "app/apps/reports/views/statement_report.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <algorithm>
#include <tuple>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <qcoro/qcorosignal.h>

#include "app/domain/reports/report_values.h"
#include "app/router/detached_task.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

constexpr int kStatementPickDays = 365;

QString statementMoney(double x) { return QString::fromStdString(moneyGrouped(x, ",")); }

// The text form of a dimension value, trimmed; numbers as written.
QString statementDimText(const Json& row, const char* key) {
  // A missing or null value gives an empty text, which statementAddDim then leaves out. Strings
  // are read as such because dump would keep their quotes; a number such as 3 becomes "3".
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
  return QString::fromStdString(it->dump()).trimmed();
}

// Adds to the entry of the key or appends a new one, so the entries stay in the order the keys
// were first seen. An empty key is dropped: rows of togo 10, no kind 5 and togo 7 give the single
// entry togo 17, while the gross total counts 22.
template <typename T>
void statementAddDim(StatementDimSums<T>& sums, const QString& key, T value) {
  if (key.isEmpty()) return;
  for (auto& [k, v] : sums)
    if (k == key) {
      v += value;
      return;
    }
  sums.emplace_back(key, value);
}

// Gives zero for a key that is not there, so callers need no check of their own. A misspelt key
// therefore reads as zero too, without an error.
template <typename T>
T statementDimValue(const StatementDimSums<T>& sums, const QString& key) {
  for (const auto& [k, v] : sums)
    if (k == key) return v;
  return T{};
}

// Plain text is set because QLabel otherwise guesses the format, and a kind, a source or an error
// message that contains markup would be rendered instead of shown as written.
QLabel* statementLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Fixed colours for known kinds and sources, so that one keeps its colour from day to day whatever
// else was sold. The rest serve as rotating colours for keys without one of their own.
const QColor kStatementBlue(0xFF2196F3), kStatementAmber(0xFFFFC107), kStatementTeal(0xFF009688),
    kStatementRedAccent(0xFFFF5252), kStatementPurple(0xFF9C27B0), kStatementOrange(0xFFFF9800),
    kStatementIndigo(0xFF3F51B5), kStatementDeepPurple(0xFF673AB7), kStatementCyan(0xFF00BCD4),
    kStatementPink(0xFFE91E63), kStatementBlueGrey(0xFF607D8B), kStatementLime(0xFFCDDC39),
    kStatementBrown(0xFF795548), kStatementDeepOrange(0xFFFF5722);

// In lower case, since keys are lowered before they are compared with these. The order here is the
// order of the slices.
const char* const kStatementKnownKinds[] = {"dinein", "togo", "pickup", "delivery"};

// 25 of 200 gives "12.5%". The base must not be zero; both slice builders return early in that
// case.
QString statementShare(double value, double base) {
  return QString::number(value / base * 100.0, 'f', 1) + QLatin1Char('%');
}

}  // namespace

// Adds up the rows whatever hour, day, kind or source they stand for, so the same code serves a
// day and a month. Input that is not an array gives zero totals.
StatementTotals StatementTotals::fromRollup(const Json& rows) {
  StatementTotals t;
  double cash = 0, credit = 0, giftcard = 0, house = 0, online = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      // Looking up a column by key needs an object, so other elements are passed over.
      if (!row.is_object()) continue;
      // A column the row does not have reaches readAmount as null.
      auto num = [&](const char* key) { return readAmount(row.value(key, Json())); };
      auto count = [&](const char* key) { return readCount(row.value(key, Json())); };
      t.gross += num("grand_total");
      t.paid += num("paid_total");
      t.subtotal += num("sub_total");
      t.tax += num("tax_total");
      t.gratuity += num("grat_total");
      t.fees += num("fee_total");
      t.discounts += num("discount_total");
      t.liquor += num("liquor");
      t.creditTip += num("credit_tip");
      t.cashRefunds += num("cash_refund");
      t.creditRefunds += num("credit_refund");
      t.creditCd += num("credit_cd");
      t.orders += count("order_count");
      t.guests += count("guest_count");
      t.items += count("item_count");
      t.modifiers += count("mod_count");
      t.voided += count("voided_count");
      t.refunded += count("refunded_count");
      t.splits += count("split_count");
      const QString kind = statementDimText(row, "kind");
      const QString source = statementDimText(row, "source");
      // The same amount goes into the overall gross and into the sums by kind and by source. Those
      // are two splits of one total and must not be added together.
      statementAddDim(t.grossByKind, kind, num("grand_total"));
      statementAddDim(t.ordersByKind, kind, count("order_count"));
      statementAddDim(t.grossBySource, source, num("grand_total"));
      statementAddDim(t.ordersBySource, source, count("order_count"));
      cash += num("cash_total");
      credit += num("credit_total");
      giftcard += num("giftcard_total");
      house += num("house_total");
      online += num("online_total");
    }
  }
  // All five entries are set even when they are zero. statementRows looks them up by these same
  // keys, so a key changed here has to be changed there.
  t.paymentMix = {{QStringLiteral("cash"), cash},
                  {QStringLiteral("credit"), credit},
                  {QStringLiteral("giftcard"), giftcard},
                  {QStringLiteral("house"), house},
                  {QStringLiteral("online"), online}};
  return t;
}

// Builds the lines for both the detail card and the printout. A heading is a row with an empty
// value and its flag set to true; the other rows carry text that is already formatted.
std::vector<SummaryRow> statementRows(const StatementTotals& t) {
  std::vector<SummaryRow> rows;
  auto heading = [&](const char* text) { rows.push_back({QString::fromLatin1(text), QString(), true}); };
  auto money = [&](const char* label, double v) { rows.push_back({QString::fromLatin1(label), statementMoney(v), false}); };
  auto count = [&](const char* label, std::int64_t v) {
    rows.push_back({QString::fromLatin1(label), QString::number(v), false});
  };
  heading("< SALES >");
  money("Subtotal", t.subtotal);
  money("Tax", t.tax);
  money("Fees", t.fees);
  money("Gratuity", t.gratuity);
  money("Discounts", t.discounts);
  money("Gross Sales", t.gross);
  money("Liquor", t.liquor);
  // The heading appears only when some row had a kind, so no empty section is left.
  if (!t.grossByKind.empty()) {
    heading("< SALES BY KIND >");
    auto kinds = t.grossByKind;
    // Sorted by the lowered key so that the lines do not depend on the order of the rows. The sort
    // is stable: keys that differ only in case keep the order they were first seen in.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.first.toLower() < b.first.toLower(); });
    // Each kind under its name ("Dine In"), keys that differ only in case on one line.
    std::vector<std::tuple<QString, double, std::int64_t>> named;
    for (const auto& [key, amount] : kinds) {
      const QString label = statementKindLabel(key);
      const std::int64_t n = statementDimValue(t.ordersByKind, key);
      // Lines are merged by label, not by key: "dinein" with 10 in 1 order and "DINEIN" with 5 in
      // 2 orders are both "Dine In" and become one line of 15 in 3 orders.
      auto same = std::find_if(named.begin(), named.end(), [&](const auto& e) { return std::get<0>(e) == label; });
      if (same == named.end()) {
        named.emplace_back(label, amount, n);
      } else {
        std::get<1>(*same) += amount;
        std::get<2>(*same) += n;
      }
    }
    // The order count stands in front of the amount, as in "[3] ", and is left out when it is
    // below one.
    for (const auto& [label, amount, n] : named)
      rows.push_back({label, (n >= 1 ? QStringLiteral("[%1] ").arg(n) : QString()) + statementMoney(amount), false});
  }
  heading("< PAYMENTS >");
  money("Paid", t.paid);
  // Refunds are kept apart as cash and credit in the totals and shown as one sum here.
  money("Refunds", t.cashRefunds + t.creditRefunds);
  money("Net Received", t.netReceived());
  heading("< PAYMENT MIX >");
  money("Cash", statementDimValue(t.paymentMix, QStringLiteral("cash")));
  money("Credit", statementDimValue(t.paymentMix, QStringLiteral("credit")));
  money("Gift Card", statementDimValue(t.paymentMix, QStringLiteral("giftcard")));
  money("House", statementDimValue(t.paymentMix, QStringLiteral("house")));
  money("Online", statementDimValue(t.paymentMix, QStringLiteral("online")));
  heading("< COUNTS >");
  count("Orders", t.orders);
  count("Guests", t.guests);
  count("Items", t.items);
  count("Mods", t.modifiers);
  count("Voided", t.voided);
  count("Refunded", t.refunded);
  count("Splits", t.splits);
  heading("< OTHER >");
  money("Credit Tip", t.creditTip);
  money("Credit CD", t.creditCd);
  return rows;
}

// No channel means no filter and reads "All". The last return takes whatever is neither instore
// nor online, which for the chips of this view is thirdparty.
QString statementChannelLabel(const std::optional<QString>& channel) {
  if (!channel) return QStringLiteral("All");
  if (*channel == QLatin1String("instore")) return QStringLiteral("In-store");
  if (*channel == QLatin1String("online")) return QStringLiteral("Online");
  return QStringLiteral("3rd Party");
}

// March 10, 2026 gives "2026-03-10" for a day and "March 2026" for a month. The locale is fixed so
// that the month's name does not follow the machine's language.
QString statementDateText(QDate date, StatementDateMode mode) {
  if (mode == StatementDateMode::daily) return date.toString(Qt::ISODate);
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMMM yyyy"));
}

// Filters by store and by day or month, and by order type when a channel is chosen. Without a
// channel that filter is left out entirely, so rows of every order type count.
ReportQuery statementQuery(const QString& storeId, QDate date, StatementDateMode mode,
                           const std::optional<QString>& channel) {
  ReportQuery q;
  q.relation = QStringLiteral("hourly_rollup");
  q.filters.push_back({QStringLiteral("store_id"), QStringLiteral("eq"), storeId.toStdString()});
  if (mode == StatementDateMode::daily) {
    q.filters.push_back({QStringLiteral("y_m_d"), QStringLiteral("eq"), date.toString(Qt::ISODate).toStdString()});
  } else {
    const QDate first(date.year(), date.month(), 1);
    // The last day is found by stepping to the next month and one day back, which takes care of
    // month lengths and leap years: February 17, 2026 gives February 1 to February 28. Both ends
    // are included.
    const QDate last = first.addMonths(1).addDays(-1);
    q.filters.push_back({QStringLiteral("y_m_d"), QStringLiteral("gte"), first.toString(Qt::ISODate).toStdString()});
    q.filters.push_back({QStringLiteral("y_m_d"), QStringLiteral("lte"), last.toString(Qt::ISODate).toStdString()});
  }
  if (channel) q.filters.push_back({QStringLiteral("order_type"), QStringLiteral("eq"), channel->toStdString()});
  q.order.emplace_back(QStringLiteral("y_m_d"), true);
  // Every page is the whole aggregate again on the backend, so a month is asked for in
  // one page where the project allows it.
  q.pageRows = 10000;
  return q;
}

QString buildPrintableStatement(const QString& dateText, const QString& channelText, const ReportPrintContext& context,
                                const std::vector<SummaryRow>& rows) {
  return buildReportText(context, QStringLiteral("STATEMENT"),
                         {QStringLiteral("Date: ") + dateText, QStringLiteral("Channel: ") + channelText},
                         reportRowsText(rows));
}

// Gives a kind its display name for the detail lines and the chart's legend. Known kinds match in
// any case, so "DINEIN" is "Dine In"; another key just gets a capital first letter, so "curbside"
// is "Curbside".
QString statementKindLabel(const QString& key) {
  const QString trimmed = key.trimmed();
  const QString lower = trimmed.toLower();
  if (lower == QLatin1String("dinein")) return QStringLiteral("Dine In");
  if (lower == QLatin1String("togo")) return QStringLiteral("Togo");
  if (lower == QLatin1String("pickup")) return QStringLiteral("Pickup");
  if (lower == QLatin1String("delivery")) return QStringLiteral("Delivery");
  if (trimmed.isEmpty()) return trimmed;
  return trimmed.left(1).toUpper() + trimmed.mid(1);
}

// Returns the slices in drawing order, or an empty list, for which the chart shows its empty text.
// Each slice carries its label, amount, colour, number of orders and percentage.
std::vector<StatementSlice> statementKindSlices(const StatementTotals& t, const ui::Palette& palette) {
  std::vector<StatementSlice> out;
  const auto positives = std::count_if(t.grossByKind.begin(), t.grossByKind.end(), [](const auto& e) { return e.second > 0; });
  // A day sold in one kind is still drawn: a whole disc, not "No data available".
  if (t.grossByKind.empty() || t.gross == 0 || positives < 1) return out;
  // The known kinds first in their fixed order (under their lower- or upper-case key),
  // then the others by key, ignoring case.
  std::vector<std::pair<QString, double>> entries;
  // Runs parallel to entries. A known kind is drawn under its lower-case key, but its order count
  // can only be found under the key the rows used: for "TOGO" the entry is "togo" and the stored
  // key "TOGO".
  std::vector<std::pair<QString, QString>> storedKeys;  // entry key, key in the rows
  for (const char* known : kStatementKnownKinds) {
    const QString lower = QString::fromLatin1(known);
    const QString upper = lower.toUpper();
    const auto hasKey = [&](const QString& k) {
      return std::any_of(t.grossByKind.begin(), t.grossByKind.end(), [&](const auto& e) { return e.first == k; });
    };
    const QString stored = hasKey(lower) ? lower : upper;
    const double v = statementDimValue(t.grossByKind, stored);
    if (v != 0) {
      entries.emplace_back(lower, v);
      storedKeys.emplace_back(lower, stored);
    }
  }
  std::vector<std::pair<QString, double>> others;
  for (const auto& e : t.grossByKind) {
    const QString lower = e.first.toLower();
    // Compared in lower case, so that a known kind in capitals, handled above, does not come up a
    // second time as another kind.
    if (std::none_of(std::begin(kStatementKnownKinds), std::end(kStatementKnownKinds),
                     [&](const char* k) { return lower == QLatin1String(k); }))
      others.push_back(e);
  }
  std::stable_sort(others.begin(), others.end(),
                   [](const auto& a, const auto& b) { return a.first.toLower() < b.first.toLower(); });
  for (const auto& e : others) {
    entries.push_back(e);
    storedKeys.emplace_back(e.first, e.first);
  }
  // Eight colours for kinds without a fixed one. A palette may lack a tertiary colour, and the
  // secondary one then takes its place.
  const QColor rotating[] = {palette.primary,  palette.secondary, palette.tertiary.isValid() ? palette.tertiary : palette.secondary,
                             palette.error,    kStatementPurple,  kStatementOrange,
                             kStatementTeal,   kStatementIndigo};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    // A pie has no way to draw a negative amount, so a kind that was refunded on balance is left
    // out.
    if (value <= 0) continue;
    // Counts the slices already made, fixed colours included, and not the entries passed over.
    // After dinein and togo, a third slice "banquet" takes rotating colour 2.
    const int position = static_cast<int>(out.size());
    const QString lower = key.toLower();
    QColor color;
    if (lower == QLatin1String("dinein")) color = kStatementBlue;
    else if (lower == QLatin1String("togo")) color = kStatementAmber;
    else if (lower == QLatin1String("pickup")) color = kStatementTeal;
    else if (lower == QLatin1String("delivery")) color = kStatementRedAccent;
    else color = rotating[position % 8];
    // The percentage is of the whole gross, so 50 of 200 is "25.0%".
    out.push_back({key, statementKindLabel(key), value, color, statementDimValue(t.ordersByKind, storedKeys[i].second),
                   statementShare(value, t.gross)});
  }
  return out;
}

// The slices by source differ from those by kind in two ways: the largest comes first, and the
// percentages are of the positive sources alone. With pos 300, kiosk 100 and another at -20 the
// base is 400, which gives 75.0% and 25.0%.
std::vector<StatementSlice> statementSourceSlices(const StatementTotals& t) {
  std::vector<StatementSlice> out;
  double base = 0;
  int positives = 0;
  for (const auto& e : t.grossBySource)
    if (e.second > 0) {
      base += e.second;
      ++positives;
    }
  if (t.grossBySource.empty() || base == 0 || positives < 1) return out;
  std::vector<std::pair<QString, double>> entries;
  for (const auto& e : t.grossBySource)
    if (e.second > 0) entries.push_back(e);
  // Stable, so sources with equal amounts keep the order they were first seen in.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const QColor rotating[] = {kStatementBlueGrey, kStatementLime, kStatementBrown, kStatementDeepOrange};
  // Counts only the sources without a fixed colour, so the first of them gets the first rotating
  // colour however many known ones stand before it.
  int unfixed = 0;
  for (const auto& [key, value] : entries) {
    const QString lower = key.toLower();
    QColor color;
    QString label;
    if (lower == QLatin1String("pos")) color = kStatementIndigo, label = QStringLiteral("POS");
    else if (lower == QLatin1String("online")) color = kStatementOrange, label = QStringLiteral("Online");
    else if (lower == QLatin1String("kiosk")) color = kStatementDeepPurple, label = QStringLiteral("Kiosk");
    else if (lower == QLatin1String("tableside")) color = kStatementCyan, label = QStringLiteral("Table Side");
    else if (lower == QLatin1String("kitchenhub")) color = kStatementPink, label = QStringLiteral("3rd Party");
    // A default QColor is invalid, which here means that no known source matched above.
    if (!color.isValid()) color = rotating[unfixed++ % 4];
    if (label.isEmpty()) label = key.left(1).toUpper() + key.mid(1);
    out.push_back({key, label, value, color, statementDimValue(t.ordersBySource, key), statementShare(value, base)});
  }
  return out;
}

// Builds the whole card once, from its own copy of the slices. There is no update: rebuild
// replaces the chart when the totals change.
StatementPieChart::StatementPieChart(const QString& title, const std::vector<StatementSlice>& slices,
                                     const QString& emptyText, QWidget* parent)
    : QWidget(parent), slices_(slices) {
  setObjectName(QStringLiteral("statementPieChart"));
  ui::setRole(this, "card");
  setAttribute(Qt::WA_StyledBackground);
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 16);
  auto* heading = statementLabel(title, this);
  QFont hf = heading->font();
  hf.setBold(true);
  heading->setFont(hf);
  column->addWidget(heading);
  if (slices_.empty()) {
    auto* empty = statementLabel(emptyText, this, "statementChartEmpty");
    empty->setAlignment(Qt::AlignCenter);
    // As high as the chart view below, so the empty text takes up the same room as a pie.
    empty->setFixedHeight(300);
    column->addWidget(empty);
    return;
  }
  // Ownership passes along step by step: the chart takes the series, the view takes the chart, and
  // the view belongs to this widget.
  auto* series = new QPieSeries;
  series->setHoleSize(0);
  series->setPieSize(0.9);
  // Qt counts pie angles from twelve o'clock, so 0 starts the first section at the top.
  series->setPieStartAngle(0);
  series->setPieEndAngle(360);
  for (const StatementSlice& s : slices_) {
    // The label on a slice is its percentage. Its name and its number of orders are in the legend
    // underneath.
    auto* slice = series->append(s.share, s.value);
    slice->setColor(s.color);
    // A border in the card's colour draws the gap between sections.
    slice->setPen(QPen(p.surface, 2));
    slice->setLabelVisible(true);
    slice->setLabelPosition(QPieSlice::LabelInsideNormal);
    slice->setLabelColor(Qt::white);
    QFont lf = slice->labelFont();
    lf.setBold(true);
    lf.setPointSize(12);
    slice->setLabelFont(lf);
  }
  auto* chart = new QChart;
  chart->addSeries(series);
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->setAnimationOptions(QChart::SeriesAnimations);
  chart->setAnimationDuration(150);
  auto* view = new QChartView(chart, this);
  view->setObjectName(QStringLiteral("statementChartView"));
  view->setRenderHint(QPainter::Antialiasing);
  view->setFixedHeight(300);
  view->setStyleSheet(QStringLiteral("background: transparent;"));
  column->addWidget(view);
  auto* legend = new QWidget(this);
  auto* grid = new QGridLayout(legend);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  int i = 0;
  for (const StatementSlice& s : slices_) {
    auto* item = new QWidget(legend);
    item->setObjectName(QStringLiteral("statementLegendItem"));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    auto* square = new QLabel(item);
    square->setFixedSize(12, 12);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(s.color.name()));
    auto* label = statementLabel(s.label, item, "statementLegendLabel");
    auto* badge = statementLabel(QString::number(s.orders), item, "statementLegendBadge");
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; padding: 1px 8px;"
                                        " font-size: 11px; font-weight: 600;")
                             .arg(s.color.name()));
    row->addWidget(square);
    row->addWidget(label);
    row->addWidget(badge);
    // Two items to a row: the fourth, with i = 3, goes to row 1, column 1.
    grid->addWidget(item, i / 2, i % 2, Qt::AlignLeft);
    ++i;
  }
  column->addWidget(legend, 0, Qt::AlignHCenter);
}

// A grid of twelve months with arrows that step the year. A click on a month stores its first day
// and accepts the dialog, which emits the finished signal that _pickDate waits for.
StatementMonthPicker::StatementMonthPicker(QDate reportDate, QWidget* parent)
    : QDialog(parent), reportDate_(reportDate), year_(reportDate.year()) {
  setObjectName(QStringLiteral("statementMonthPicker"));
  setWindowTitle(QStringLiteral("Select Month"));
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* prev = new QPushButton(QStringLiteral("\u25C0"), this);
  prev->setObjectName(QStringLiteral("monthPickerPrev"));
  ui::setRole(prev, "icon");
  auto* next = new QPushButton(QStringLiteral("\u25B6"), this);
  next->setObjectName(QStringLiteral("monthPickerNext"));
  ui::setRole(next, "icon");
  yearLabel_ = new QLabel(this);
  yearLabel_->setObjectName(QStringLiteral("monthPickerYear"));
  yearLabel_->setAlignment(Qt::AlignCenter);
  QFont bold = yearLabel_->font();
  bold.setBold(true);
  yearLabel_->setFont(bold);
  header->addWidget(prev);
  header->addWidget(yearLabel_, 1);
  header->addWidget(next);
  column->addLayout(header);
  connect(prev, &QPushButton::clicked, this, [this] { stepYear(-1); });
  connect(next, &QPushButton::clicked, this, [this] { stepYear(1); });
  auto* grid = new QGridLayout;
  const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    auto* tile = new QPushButton(QString::fromLatin1(names[m - 1]), this);
    tile->setObjectName(QStringLiteral("monthTile"));
    tile->setMinimumHeight(44);
    // The month is captured by value, while the year is read at the click, so the tiles need no
    // new connections when the year is stepped.
    connect(tile, &QPushButton::clicked, this, [this, m] {
      picked_ = QDate(year_, m, 1);
      accept();
    });
    grid->addWidget(tile, (m - 1) / 3, (m - 1) % 3);
    // Kept in month order: refresh finds month m at index m - 1.
    tiles_.push_back(tile);
  }
  column->addLayout(grid);
  // Comes last because refresh sets the year label and goes through all twelve tiles.
  refresh();
}

void StatementMonthPicker::stepYear(int delta) {
  year_ += delta;
  refresh();
}

// For a report date in March 2026 this is 3 while 2026 is shown and 0 in another year. No month
// has the number 0, so no tile is highlighted then.
int StatementMonthPicker::highlightedMonth() const { return year_ == reportDate_.year() ? reportDate_.month() : 0; }

void StatementMonthPicker::refresh() {
  yearLabel_->setText(QString::number(year_));
  const ui::Palette& p = ui::paletteOf(this);
  const int highlighted = highlightedMonth();
  for (int m = 1; m <= 12; ++m) {
    QPushButton* tile = tiles_[m - 1];
    QFont f = tile->font();
    f.setBold(m == highlighted);
    tile->setFont(f);
    // The empty style sheet takes the highlight off a tile that had it before the year was
    // stepped.
    tile->setStyleSheet(m == highlighted ? QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                                               .arg(p.primary.name(), p.onPrimary.name())
                                         : QString());
  }
}

// Sets up the frame that stays for the life of the view: the controls' host, the scroll area and
// the body's column. What goes inside them is made by rebuild. Nothing is read here; the first
// load waits for the first show.
StatementReport::StatementReport(ReportContext context, QDateTime date, DateChange onDateChange,
                                 RegisterActions registerActions, QWidget* parent)
    : DatedReportView(parent),
      context_(std::move(context)),
      date_(std::move(date)),
      onDateChange_(std::move(onDateChange)),
      registerActions_(std::move(registerActions)) {
  setObjectName(QStringLiteral("statementReport"));
  empty_ = StatementTotals{};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);
  controls_ = new QWidget(this);
  outer->addWidget(controls_);
  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setObjectName(QStringLiteral("reportScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 0, 8, 0);
  column_->setSpacing(16);
  scroll->setWidget(content);
  // The width that counts is the scroll area's, so its resize events are watched rather than those
  // of this widget.
  scroll->installEventFilter(this);
  outer->addWidget(scroll, 1);
  // The registered actions are held outside this widget and may be called after it is gone. The
  // guarded pointer is then null and the call does nothing.
  QPointer<StatementReport> self(this);
  if (registerActions_)
    registerActions_(
        this, [self] { if (self) runDetached(self->_load()); }, [self] { if (self) self->_printStatement(); });
  // Needs controls_, scroll_ and column_, so it has to follow the setup above.
  rebuild();
}

// Loads at the first show, so a report that is never opened costs no read. Showing it again after
// a hide keeps the data it has.
void StatementReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

bool StatementReport::eventFilter(QObject* watched, QEvent* event) {
  // The columns follow the width of the scrolling area, scroll bar included: a bar that
  // comes and goes with the layout must not switch it back and forth.
  if (watched == scroll_ && event->type() == QEvent::Resize && (scroll_->width() >= kTwoColumns) != wide_)
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  return DatedReportView::eventFilter(watched, event);
}

void StatementReport::setReport(const QString& storeId, const QDateTime& date) {
  // Compared before the fields are overwritten. The calendar day decides, in monthly mode too, so
  // a new time of day is stored without a read.
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  if (!reload) return;
  rebuild();
  // Before the first show there is nothing to replace; showEvent will load with the store and date
  // just stored.
  if (started_) runDetached(_load());
}

// Keeps the date and changes only the span around it: March 10 in monthly mode covers the whole of
// March, and going back to daily gives March 10 again.
void StatementReport::setMode(StatementDateMode mode) {
  mode_ = mode;
  rebuild();
  runDetached(_load());
}

void StatementReport::setChannel(std::optional<QString> channel) {
  channel_ = std::move(channel);
  rebuild();
  runDetached(_load());
}

// Reads and sums the rows for the current store, date, mode and channel. The query is built before
// the wait, so later changes to those fields do not alter a read under way; they start a load of
// their own.
QCoro::Task<> StatementReport::_load() {
  QPointer<StatementReport> self(this);
  // Only the latest load's answer counts: a slower earlier one (another channel or
  // month) must not replace it or end the loading state.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  // Puts up the loading banner and removes an earlier error before the wait begins.
  rebuild();
  ReportQuery query = statementQuery(context_.storeId, date_.date(), mode_, channel_);
  // This result stands when there is no reader, so that case goes the way of a failed read and
  // shows "no backend".
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  if (context_.reader) rows = co_await context_.reader->read(std::move(query));
  // The pointer is tested first because generation_ is a member of a view that may be gone. If
  // load 4 is waiting when a change starts load 5, load 4 sees 4 against 5 and leaves without
  // touching the state or emitting loaded.
  if (!self || generation != generation_) co_return;
  if (rows.ok()) {
    totals_ = StatementTotals::fromRollup(rows.value());
  } else {
    error_ = QString::fromStdString(rows.message());
    // Figures of an earlier day or channel must not stand under the new date, so a failure shows
    // zeros beside its error.
    totals_ = StatementTotals{};
  }
  loading_ = false;
  ++loadingCleared_;
  rebuild();
  // Emitted after the rebuild, so that a listener finds the finished widgets.
  emit loaded();
}

// Asks for a day or a month, depending on the mode, and passes the answer to the host at midnight.
// It does not set date_ itself: the view moves on when setReport is called with the new date.
QCoro::Task<> StatementReport::_pickDate() {
  QPointer<StatementReport> self(this);
  std::optional<QDate> picked;
  if (mode_ == StatementDateMode::daily) {
    // The range is counted from the context's clock when it has one, so a fixed clock also fixes
    // the days on offer.
    const QDate today = (context_.now ? context_.now() : QDateTime::currentDateTime()).date();
    picked = co_await kestrio::pickDate(this, date_.date(), today.addDays(-kStatementPickDays),
                                        today.addDays(kStatementPickDays));
  } else {
    QPointer<StatementMonthPicker> dialog = new StatementMonthPicker(date_.date(), this);
    // Deleted only once its answer is read: the waiting resumption is queued to the
    // dialog, and a dialog that deleted itself on close would take it along unrun.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) {
      picked = dialog->picked();
      dialog->deleteLater();
    }
  }
  // The view may have been closed while the picker was open, or the picker left without a choice.
  // Neither may reach the callback.
  if (!self || !picked) co_return;
  if (onDateChange_) onDateChange_(QDateTime(*picked, QTime(0, 0)));
}

// Throws away the controls and the body and makes them again from the current state, so there are
// no single widgets to keep in step. Pointers to the old ones, such as a chip or a chart, are of
// no use after this call.
void StatementReport::rebuild() {
  const ui::Palette& p = ui::paletteOf(this);
  // The controls: mode selector, date box, channel chips.
  delete controls_->layout();
  // A click on one of these buttons can be what led here, and deleting it at once would destroy
  // the sender during its own signal. It is hidden now and deleted from the event loop. The layout
  // has to go first, since a widget takes no second one.
  for (QWidget* w : controls_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
  auto* controls = new QVBoxLayout(controls_);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* segments = new QWidget(controls_);
  auto* segRow = new QHBoxLayout(segments);
  segRow->setContentsMargins(0, 0, 0, 0);
  segRow->setSpacing(0);
  QPointer<StatementReport> self(this);
  for (const auto& [mode, text] : {std::pair{StatementDateMode::daily, "Daily"}, std::pair{StatementDateMode::monthly, "Monthly"}}) {
    auto* seg = new QPushButton(QString::fromLatin1(text), segments);
    seg->setObjectName(mode == StatementDateMode::daily ? QStringLiteral("statementDaily") : QStringLiteral("statementMonthly"));
    ui::setRole(seg, mode_ == mode ? "filled" : "chip");
    seg->setCheckable(true);
    seg->setChecked(mode_ == mode);
    ui::setState(seg, "selected", mode_ == mode);
    // A copy for the lambda to keep, since mode refers to an element of the loop's list.
    const StatementDateMode m = mode;
    connect(seg, &QPushButton::clicked, this, [self, m] {
      // A click on the selected mode has already unchecked the checkable button. Rebuilding puts
      // the mark back without another read.
      if (self && self->mode_ != m) self->setMode(m);
      else if (self) self->rebuild();
    });
    segRow->addWidget(seg);
  }
  top->addWidget(segments);
  // On screen a day is written with its weekday, as in "Tuesday, Mar 10 2026". The printout uses
  // the ISO form of statementDateText.
  const QString dateText =
      mode_ == StatementDateMode::daily
          ? QLocale(QLocale::English, QLocale::UnitedStates).toString(date_.date(), QStringLiteral("dddd, MMM d yyyy"))
          : statementDateText(date_.date(), mode_);
  auto* dateBox = new QPushButton(QStringLiteral("\U0001F4C5") + QStringLiteral("  ") + dateText, controls_);
  dateBox->setObjectName(QStringLiteral("statementDateBox"));
  ui::setRole(dateBox, "chip");
  connect(dateBox, &QPushButton::clicked, this, [self] { if (self) runDetached(self->_pickDate()); });
  top->addWidget(dateBox);
  top->addStretch(1);
  controls->addLayout(top);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The first value is what goes into the order_type filter; nullopt stands for no filter. The
  // selected chip is found by comparing with channel_.
  const std::pair<std::optional<QString>, const char*> channels[] = {{std::nullopt, "All"},
                                                                     {QStringLiteral("instore"), "In-store"},
                                                                     {QStringLiteral("online"), "Online"},
                                                                     {QStringLiteral("thirdparty"), "3rd Party"}};
  for (const auto& [value, text] : channels) {
    auto* chip = new QPushButton(QString::fromLatin1(text), controls_);
    chip->setObjectName(QStringLiteral("statementChip"));
    ui::setRole(chip, channel_ == value ? "filled" : "chip");
    chip->setCheckable(true);
    chip->setChecked(channel_ == value);
    ui::setState(chip, "selected", channel_ == value);
    const std::optional<QString> v = value;
    // A tap on the selected chip loads again.
    connect(chip, &QPushButton::clicked, this, [self, v] { if (self) self->setChannel(v); });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  controls->addLayout(chips);

  // The scrolling body.
  while (QLayoutItem* item = column_->takeAt(0)) {
    // takeAt gives up the layout item but leaves its widget under the content, so both are
    // disposed of: the item at once, the widget later for the reason given for the controls. The
    // stretch at the end has no widget.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* content = column_->parentWidget();
  if (loading_) {
    auto* banner = new QWidget(content);
    banner->setObjectName(QStringLiteral("statementLoading"));
    auto* row = new QHBoxLayout(banner);
    auto* spinner = new QProgressBar(banner);
    // An empty range turns the bar into a busy indicator, as the length of a read is not known.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    row->addWidget(spinner);
    row->addWidget(statementLabel(QStringLiteral("Loading\u2026"), banner), 1);
    column_->addWidget(banner);
  }
  if (!error_.isEmpty()) {
    auto* banner = statementLabel(QStringLiteral("\u26A0") + QStringLiteral("  ") + error_, content,
                                  "statementError");
    banner->setWordWrap(true);
    ui::setRole(banner, "errorbox");
    column_->addWidget(banner);
  }
  const StatementTotals& t = totals();
  auto* grand = new QWidget(content);
  grand->setObjectName(QStringLiteral("statementGrandTotal"));
  grand->setAttribute(Qt::WA_StyledBackground);
  // The selector by object name keeps the background and its rounded corners off the labels inside
  // the box.
  grand->setStyleSheet(QStringLiteral("#statementGrandTotal { background: %1; border-radius: 12px; }")
                           .arg(ui::css(ui::withAlpha(p.primary, 0.10))));
  auto* grandColumn = new QVBoxLayout(grand);
  grandColumn->setContentsMargins(16, 14, 16, 14);
  auto* caption = statementLabel(QStringLiteral("Grand Total"), grand);
  caption->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
  // The number of orders stands in front of the amount, as in "[12] ", and is left out when there
  // are none.
  auto* amount = statementLabel((t.orders >= 1 ? QStringLiteral("[%1] ").arg(t.orders) : QString()) + statementMoney(t.gross),
                                grand, "statementGrandAmount");
  amount->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 700; color: %1;").arg(ui::css(p.primary)));
  grandColumn->addWidget(caption);
  grandColumn->addWidget(amount);
  column_->addWidget(grand);

  auto* detail = new SummaryListCard(QStringLiteral("Statement"), statementRows(t),
                                     [self] { if (self) self->_printStatement(); }, content);
  detail->setObjectName(QStringLiteral("statementDetail"));
  // The page's Print button prints the statement.
  detail->printButton()->hide();
  auto* kindChart = new StatementPieChart(QStringLiteral("Sales by Kind"), statementKindSlices(t, p),
                                          QStringLiteral("No data available"), content);
  kindChart->setObjectName(QStringLiteral("statementKindChart"));
  auto* sourceChart = new StatementPieChart(QStringLiteral("Sales by Source"), statementSourceSlices(t),
                                            QStringLiteral("No source data available"), content);
  sourceChart->setObjectName(QStringLiteral("statementSourceChart"));
  // Recorded for eventFilter, which compares it with the width after a resize.
  wide_ = scroll_->width() >= kTwoColumns;
  if (wide_) {
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("statementColumns"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    // The cards were made under the content widget. Under the row they go with it when the next
    // rebuild deletes that one widget.
    kindChart->setParent(row);
    sourceChart->setParent(row);
    detail->setParent(row);
    left->addWidget(kindChart);
    left->addWidget(sourceChart);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(detail);
    right->addStretch(1);
    rowLayout->addLayout(left, 1);
    rowLayout->addLayout(right, 1);
    column_->addWidget(row);
  } else {
    // In one column the detail comes first and the charts follow; in two columns the charts stand
    // on the left and the detail on the right.
    column_->addWidget(detail);
    column_->addWidget(kindChart);
    column_->addWidget(sourceChart);
  }
  // Takes up the spare height, so a short statement stays at the top instead of being pulled
  // apart.
  column_->addStretch(1);
}

// Prints the totals as they stand at the click, with the same lines as the detail card. The
// outcome is reported through the context's snack callback, when there is one.
void StatementReport::_printStatement() {
  // The zeros of a failed read are no statement: they are not printed as one.
  if (!error_.isEmpty()) {
    if (context_.snack) context_.snack(QStringLiteral("Print failed: ") + error_, 4000);
    return;
  }
  if (!context_.store) return;
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Statement sent to printer");
  request.transport = context_.printerTransport;
  request.now = context_.now;
  // The lines and both texts are copied before the print starts, so a reload or another channel in
  // the meantime does not change what is printed.
  const std::vector<SummaryRow> rows = statementRows(totals());
  const QString dateText = statementDateText(date_.date(), mode_);
  const QString channelText = statementChannelLabel(channel_);
  QPointer<StatementReport> self(this);
  // The lambda captures nothing and takes its values as parameters, because a coroutine keeps its
  // parameters but not the closure, and this closure is a temporary that is gone after the
  // statement. The store comes as a plain pointer and must outlive the print.
  runDetached([](StoreContext* store, std::vector<SummaryRow> rows, QString dateText, QString channelText,
                 ReportPrintRequest request, QPointer<StatementReport> self) -> QCoro::Task<> {
    std::function<QString(const ReportPrintContext&)> build = [rows, dateText, channelText](const ReportPrintContext& c) {
      return buildPrintableStatement(dateText, channelText, c, rows);
    };
    const QString message = co_await printReport(*store, std::move(build), std::move(request));
    // The print may end after the view has been closed; the message is then dropped.
    if (self && self->context_.snack) self->context_.snack(message, 4000);
  }(context_.store, rows, dateText, channelText, std::move(request), self));
}

}  // namespace kestrio::reports
