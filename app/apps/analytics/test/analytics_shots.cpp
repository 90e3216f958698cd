// Writes the analytics screen's screenshots over seeded rows, each tab in the modern and
// dark themes (the Details tab with one category and one item open):
// analytics_shots <output folder>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>

#include "app/apps/analytics/analytics_home.h"
#include "app/apps/analytics/views/detail_tab.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/state/menu_session.h"
#include "app/state/settings_test_support.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace {

// Answers on the next turn of the event loop, once the page wears its theme.
class ShotsRollupReader final : public ItemRollupReader {
 public:
  explicit ShotsRollupReader(Json rows) : rows_(std::move(rows)) {}
  // Ignores the store and the range and gives the same rows to any request.
  QCoro::Task<reports::ReportRowsResult> rangeRows(QString, QString, QString) override {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    // The rows are not moved out, so a later load finds them again.
    co_return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, rows_);
  }

 private:
  Json rows_;
};

// Builds one day of sales by plain arithmetic instead of random numbers, so that repeated runs
// draw the same figures. The counter n runs over hours and items together, which varies the
// pattern from one hour to the next.
Json shotsRows() {
  struct Item {
    const char* cat;
    const char* id;
    const char* name;
    double price;
  };
  // The bag has no category and the brownie has a comma in its name, so the data is not all of the
  // simplest kind.
  const Item items[] = {
      {"cat-mains", "burger", "Classic Burger", 12.5},   {"cat-mains", "steak", "Ribeye Steak", 28},
      {"cat-mains", "pasta", "Pasta Carbonara", 15},     {"cat-mains", "salmon", "Grilled Salmon", 22},
      {"cat-drinks", "latte", "Latte", 4.5},             {"cat-drinks", "tea", "Iced Tea", 3},
      {"cat-drinks", "cola", "Cola", 2.5},               {"cat-desserts", "cake", "Cheesecake", 7},
      {"cat-desserts", "brownie", "Brownie, Warm", 6},   {"", "bag", "Paper Bag", 0.1},
      {"cat-starters", "wings", "Chicken Wings", 11},    {"cat-starters", "soup", "Soup of the Day", 6.5},
  };
  const char* kinds[] = {"dinein", "togo", "delivery"};
  const char* sources[] = {"pos", "kiosk", "onlineorder"};
  Json rows = Json::array();
  int n = 0;
  for (int hour = 7; hour <= 21; ++hour) {
    // Two peaks for the hourly chart: quantities are multiplied by 4 from 11 to 13 and by 3 from
    // 17 to 19.
    const int busy = hour >= 11 && hour <= 13 ? 4 : hour >= 17 && hour <= 19 ? 3 : 1;
    for (const Item& item : items) {
      ++n;
      // Leaves gaps, as real sales would. At hour 7 the items with n = 4 and n = 9 drop out, since
      // 28 + 7 and 63 + 7 divide by 5. The counter has already moved on, so a skipped item does
      // not shift the others.
      if ((n * 7 + hour) % 5 == 0) continue;
      // One to four units times the peak factor, so between 1 and 16. The first burger, with n = 1
      // at hour 7, gives 20 % 4 = 0 and so one unit.
      const int qty = busy * (1 + (n * 13 + hour) % 4);
      const char* kind = kinds[(n + hour) % 3];
      // The n * 3 term adds nothing to a remainder by 3, so rows of one hour share a source; hour
      // 7 gives "kiosk".
      const char* source = sources[(n * 3 + hour) % 3];
      rows.push_back({{"store_id", "demo"}, {"y_m_d", "2025-03-01"}, {"hour", hour}, {"order_kind", kind},
                      {"order_source", source}, {"cat_id", item.cat}, {"item_id", item.id}, {"item_name", item.name},
                      {"item_qty", qty}, {"item_sales", qty * item.price}, {"mod_id", nullptr}, {"mod_name", nullptr},
                      {"mod_qty", 0}, {"mod_sales", 0}, {"order_count", std::max(1, qty - 1)}});
      // Modifier sales go in rows of their own under the same item. Their item quantity, item
      // sales and order count are 0, so summing the rows does not count the item or its orders
      // twice.
      if (std::string(item.id) == "burger" || std::string(item.id) == "latte") {
        const bool burger = std::string(item.id) == "burger";
        rows.push_back({{"store_id", "demo"}, {"y_m_d", "2025-03-01"}, {"hour", hour}, {"order_kind", kind},
                        {"order_source", source}, {"cat_id", item.cat}, {"item_id", item.id},
                        {"item_name", item.name}, {"item_qty", 0}, {"item_sales", 0},
                        {"mod_id", burger ? "cheese" : "oat"}, {"mod_name", burger ? "Extra Cheese" : "Oat Milk"},
                        {"mod_qty", qty}, {"mod_sales", qty * (burger ? 1.5 : 0.75)}, {"order_count", 0}});
        if (burger && hour % 2 == 0)
          rows.push_back({{"store_id", "demo"}, {"y_m_d", "2025-03-01"}, {"hour", hour}, {"order_kind", kind},
                          {"order_source", source}, {"cat_id", item.cat}, {"item_id", item.id},
                          {"item_name", item.name}, {"item_qty", 0}, {"item_sales", 0}, {"mod_id", "bacon"},
                          {"mod_name", "Bacon"}, {"mod_qty", 1}, {"mod_sales", 2.0}, {"order_count", 0}});
      }
    }
  }
  return rows;
}

// Returns the number of pictures that could not be saved, or 1 if the menu does not load; main
// passes it on as the exit code. The store and the menu are declared ahead of the loop because the
// screens built inside it hold a pointer to the menu.
int analyticsShots(const QString& out) {
  int failed = 0;
  const char* const tabs[] = {"overview", "hourly", "source", "details"};
  TempStore store;
  MenuSession menu(store.box());
  const Json names{{"cat-mains", {{"name", "Mains"}}}, {"cat-drinks", {{"name", "Drinks"}}},
                   {"cat-desserts", {{"name", "Desserts"}}}, {"cat-starters", {{"name", "Starters"}}}};
  if (!awaitTask(menu.load(Json{{"data", {{"menu", names}}}}, false)).ok()) return 1;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    // Owns the whole widget tree of one theme, which is gone before the next theme starts.
    auto host = std::make_unique<QWidget>();
    host->resize(1100, 760);
    auto* outer = new QVBoxLayout(host.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(host.get());
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    const ThemeData& data = getThemeData(theme);
    // As the store shell styles its pages, and the section's frame its theme within.
    ui::applyStyle(host.get(), ui::paletteFor(data), themeStyleSheet(data));
    applyTheme(frame, data);
    applyThemePalette(frame, data);
    AnalyticsHomeDeps deps;
    deps.reader = std::make_shared<ShotsRollupReader>(shotsRows());
    deps.menu = &menu;
    // A fixed clock on the date of the seeded rows, so the range text in the pictures does not
    // change from day to day.
    deps.now = [] { return QDateTime(QDate(2025, 3, 1), QTime(12, 0)); };
    deps.kindLabel = [](const QString& key) {
      if (key == "dinein") return QStringLiteral("Dine In");
      if (key == "togo") return QStringLiteral("Togo");
      if (key == "delivery") return QStringLiteral("Delivery");
      return key;
    };
    auto* home = new AnalyticsHome(QStringLiteral("demo"), std::move(deps), [] {}, frame);
    layout->addWidget(home);
    host->show();
    // Gives the event loop time to deliver the reader's answer, so that the tabs are filled before
    // they are visited.
    QTest::qWait(100);
    for (int i = 0; i < 4; ++i) {
      home->tabs()->setCurrentIndex(i);
      if (i == 3) {
        // Fetched here, after the load, because a load replaces the tab views. If the cast fails
        // the picture is still taken, with nothing opened.
        auto* detail = qobject_cast<DetailTab*>(home->tabs()->widget(3));
        if (detail) {
          detail->_toggleCategory(0);
          detail->_toggleItem(2);
        }
      }
      QTest::qWait(150);
      // Gives names such as analytics_hourly_dark.png.
      const QString path = QDir(out).filePath(QStringLiteral("analytics_%1_%2.png").arg(QLatin1String(tabs[i]), theme));
      // A failed save is counted and the remaining pictures are still written.
      if (!host->grab().save(path)) ++failed;
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio::analytics

int main(int argc, char** argv) {
  // Has to be set before the QApplication is constructed, which is when Qt picks its platform.
  // Offscreen needs no display; a value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // Creates missing parent folders too, and an existing folder is fine. If it fails, the saves
  // fail and are counted.
  QDir().mkpath(out);
  return kestrio::analytics::analyticsShots(out);
}
