#pragma once
// Card tips and gratuity over a range of days, one line per group (a server, a room):
// the group's total and orders, its days when expanded, and each day's order tiles when
// that day is opened; a one-page print-out. The grouping rule is the only difference
// between the server and the room report.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/reports/views/report_context.h"
#include "app/services/reports/report_reads.h"
#include "app/widgets/pickers/pick_date.h"
#include "kestrio/result.h"

class QPushButton;
class QVBoxLayout;

namespace kestrio {
struct ReportPrintContext;
}

namespace kestrio::reports {

// One group on one date.
struct TipRangeDay {
  QString date;
  double gratuity = 0;
  double creditTip = 0;
  std::vector<QString> orderIds;  // distinct, first-seen order
  double total() const { return gratuity + creditTip; }
};

// One line of the report.
struct TipRangeLine {
  QString key;
  QString name;
  double gratuity = 0;
  double creditTip = 0;
  std::int64_t orders = 0;
  std::vector<TipRangeDay> days;  // first-seen order (newest date first)
  double total() const { return gratuity + creditTip; }
};

// The key and shown name of a row's group; none leaves the row out.
struct TipRangeGroup {
  QString key;
  QString name;
};

struct TipRangeRule {
  QString idColumn;    // "server_id"
  QString nameColumn;  // "server_name"
  std::function<std::optional<TipRangeGroup>(const QString& id, const QString& name)> group;
  QString linesLabel;      // "Servers"
  QString nameHeading;     // "Server"
  QString title;           // "SERVER TIP REPORT"
  QString printedMessage;  // "Server tip report sent to printer"
  int initialDaysBack = 0;  // the first range: today and this many days before
  QString objectName;
};

// The lines of the rows (newest date first), largest total first.
std::vector<TipRangeLine> tipRangeLines(const Json& rows, const TipRangeRule& rule);
ReportQuery tipRangeQuery(const QString& storeId, const DateRange& range, const TipRangeRule& rule);
// The tiles of one day's orders, newest first.
ReportQuery tipRangeTilesQuery(const QString& storeId, const std::vector<QString>& orderIds, const QString& date);
QString tipRangeText(const DateRange& range);
QString buildPrintableTipRange(const TipRangeRule& rule, const QString& rangeText, const ReportPrintContext& context,
                               const std::vector<TipRangeLine>& lines);

using TipTilesResult = Result<ReportReadOutcome, std::vector<RecallTileData>>;

class TipRangeReport : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDetailMs = 180;

  TipRangeReport(ReportContext context, TipRangeRule rule, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _pickRange();
  void _print();
  QCoro::Task<TipTilesResult> _fetchOrderTiles(std::vector<QString> orderIds, QString date);
  // A tap on a line: selects it, or toggles the detail of the selected one.
  void tapLine(const QString& key);
  // Opens or closes one day card of the expanded line.
  void toggleDay(const QString& key, const QString& date);
  void setRange(const DateRange& range);

  const DateRange& range() const { return range_; }
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  const std::vector<TipRangeLine>& lines() const { return lines_; }
  const std::optional<QString>& selected() const { return selected_; }
  const std::optional<QString>& expanded() const { return expanded_; }
  bool cached(const QString& cacheKey) const { return cache_.count(cacheKey) != 0; }

 signals:
  void loaded();
  void tilesLoaded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TileEntry {
    bool pending = true;
    QString error;
    std::vector<RecallTileData> tiles;
  };

  void rebuild();
  QWidget* buildLine(const TipRangeLine& line, QWidget* parent);
  QWidget* buildDetail(const TipRangeLine& line, QWidget* parent);
  QWidget* buildDay(const TipRangeLine& line, const TipRangeDay& day, QWidget* parent);
  QCoro::Task<> fillTiles(QString cacheKey, std::vector<QString> orderIds, QString date, int cacheGeneration);

  ReportContext context_;
  TipRangeRule rule_;
  DateRange range_;
  bool loading_ = false;
  bool started_ = false;
  QString error_;
  std::vector<TipRangeLine> lines_;
  std::optional<QString> selected_;
  std::optional<QString> expanded_;
  std::optional<QString> animateOpen_;
  std::map<QString, TileEntry> cache_;  // "<key>|<date>"
  QSet<QString> openDays_;
  int generation_ = 0;
  int cacheGeneration_ = 0;
  QWidget* top_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace kestrio::reports
