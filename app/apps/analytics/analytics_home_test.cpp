// The analytics screen: its loads and their order, the range it asks for, the error
// with Retry, the category names and the CSV export to the documents folder.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>

#include "app/apps/analytics/analytics_csv.h"
#include "app/apps/analytics/analytics_home.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/state/menu_session.h"
#include "app/state/settings_test_support.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/pickers/pick_date.h"

namespace kestrio::analytics {
namespace {

// Answers each read when the test releases it, in whatever order the test picks.
class HeldRollupReader final : public ItemRollupReader {
 public:
  // One pending read. The coroutine and the reader's list share it, so the test can set the answer
  // while the coroutine is still suspended on the gate.
  struct Call {
    QString text;  // "<store> <start> <end>"
    reports::ReportRowsResult answer = reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, Json::array());
    std::unique_ptr<QTimer> gate;
  };

  QCoro::Task<reports::ReportRowsResult> rangeRows(QString storeId, QString start, QString end) override {
    auto call = std::make_shared<Call>();
    call->text = storeId + QLatin1Char(' ') + start + QLatin1Char(' ') + end;
    call->gate = std::make_unique<QTimer>();
    call->gate->setSingleShot(true);
    // The hour is a placeholder that keeps the timer running, so the wait below suspends. A test
    // releases the read much sooner by restarting the gate in answer().
    call->gate->start(3600 * 1000);
    calls.push_back(call);
    co_await *call->gate;
    co_return call->answer;
  }

  // Releases the read with this index, counted in the order the reads were asked for. The result
  // is stored before the gate restarts, since the coroutine picks it up on waking; the wait then
  // runs the event loop so the screen has taken the answer by the time this returns. An index with
  // no read yet throws from at().
  void answer(std::size_t index, reports::ReportRowsResult result) {
    calls.at(index)->answer = std::move(result);
    calls.at(index)->gate->start(0);
    QTest::qWait(20);
  }
  QStringList texts() const {
    QStringList out;
    for (const auto& c : calls) out << c->text;
    return out;
  }

  // Answered calls stay in the list, so an index keeps its meaning for the whole test and texts()
  // gives the full history of requests.
  std::vector<std::shared_ptr<Call>> calls;
};

reports::ReportRowsResult homeRows(Json rows) {
  return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, std::move(rows));
}

// The id doubles as the item name, so a test can tell by one word which answer a row came from.
Json homeRow(const char* itemId, double sales) {
  return Json{{"y_m_d", "2025-03-01"}, {"item_id", itemId}, {"item_name", itemId}, {"item_qty", 1},
              {"item_sales", sales},   {"order_count", 1},  {"cat_id", "c"}};
}

class AnalyticsHomeTest : public ::testing::Test {
 protected:
  // The range text is compared with English weekday names such as "Tue", so the default locale is
  // pinned instead of taken from the machine.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // Builds and shows the screen, then waits briefly so its first load has reached the reader as
  // call 0. The callbacks read the fixture's fields when called, so a test can still change the
  // documents folder after the screen exists.
  std::unique_ptr<AnalyticsHome> make() {
    AnalyticsHomeDeps deps;
    deps.reader = reader;
    deps.now = [this] { return now; };
    deps.documentsFolder = [this] { return documents; };
    auto home = std::make_unique<AnalyticsHome>(QStringLiteral("store-1"), std::move(deps), [] {});
    home->resize(900, 700);
    home->show();
    QTest::qWait(10);
    return home;
  }

  std::shared_ptr<HeldRollupReader> reader = std::make_shared<HeldRollupReader>();
  // A time in the middle of the day: the expected bounds are plain dates, so the 15:30 must drop
  // out.
  QDateTime now = QDateTime(QDate(2025, 3, 11), QTime(15, 30));
  QTemporaryDir dir;
  // Must stay below dir, whose path it is built from. The fixture does not create this subfolder,
  // so the export test also covers a folder that does not exist yet.
  QString documents = dir.path() + QStringLiteral("/Documents");
};

TEST_F(AnalyticsHomeTest, OpensOnTodayAndShowsTheTabs) {
  auto home = make();
  EXPECT_TRUE(home->loading());
  EXPECT_FALSE(home->exportButton()->isEnabled());
  EXPECT_EQ(reader->texts(), QStringList{"store-1 2025-03-11 2025-03-11"}) << "both bounds are today";
  EXPECT_EQ(home->rangeText(), "Tue, 03/11  ~  Tue, 03/11");
  // Up to here the read was held, which is what makes the loading state observable. One row is
  // enough to enable the export.
  reader->answer(0, homeRows(Json::array({homeRow("a", 2)})));
  EXPECT_FALSE(home->loading());
  EXPECT_TRUE(home->exportButton()->isEnabled());
  ASSERT_EQ(home->tabs()->count(), 4);
  QStringList titles;
  for (int i = 0; i < 4; ++i) titles << home->tabs()->tabText(i);
  EXPECT_EQ(titles, (QStringList{"Overview", "Hourly", "By Source", "Details"}));

  // The selected tab survives a reload; its view is a new one.
  home->tabs()->setCurrentIndex(3);
  QWidget* before = home->tabs()->widget(3);
  // The load starts running as soon as it is called and stops at the reader, so call 1 exists when
  // it is answered. Awaiting the load before answering would leave it waiting on the held gate.
  // The lambda lives until waitFor returns, so its captures stay valid across the suspension.
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto load = home->_load();
    reader->answer(1, homeRows(Json::array()));
    co_await std::move(load);
  }());
  EXPECT_EQ(home->tabs()->currentIndex(), 3);
  EXPECT_NE(home->tabs()->widget(3), before);
  EXPECT_FALSE(home->exportButton()->isEnabled()) << "no rows, nothing to export";
}

// The first load is still held when the range changes, so two reads are open at once and the newer
// one is answered first.
TEST_F(AnalyticsHomeTest, ASlowAnswerForAnEarlierRangeIsIgnored) {
  auto home = make();
  DateRangePickRequest asked;
  // Answers range requests with March 2025 without a dialog and keeps the request, so its bounds
  // can be checked once the pick is done.
  ScopedDatePicker picker(DatePicker{{}, [&](QWidget*, DateRangePickRequest r) -> QCoro::Task<std::optional<DateRange>> {
                                       asked = r;
                                       co_return DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)};
                                     }});
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto pick = home->_pickRange();
    QTest::qWait(10);
    EXPECT_EQ(reader->calls.size(), 2u);
    // A gtest ASSERT leaves with a plain return, which a coroutine does not allow, so the check is
    // followed by a co_return. Going on without call 1 would throw in answer().
    if (reader->calls.size() != 2u) co_return;
    EXPECT_TRUE(home->loading());
    EXPECT_FALSE(home->exportButton()->isEnabled()) << "no export while a load runs";
    reader->answer(1, homeRows(Json::array({homeRow("march", 5), homeRow("march-2", 6)})));
    // The answer for today arrives last and has one row. If it were taken, the checks below would
    // find one row named "today" instead of the two of March.
    reader->answer(0, homeRows(Json::array({homeRow("today", 1)})));
    co_await std::move(pick);
  }());
  // The picker is offered one year either side of today and opens on the range shown at that
  // moment, which is still today alone.
  EXPECT_EQ(asked.first, QDate(2024, 3, 11));
  EXPECT_EQ(asked.last, QDate(2026, 3, 11));
  EXPECT_EQ(asked.initial, (DateRange{QDate(2025, 3, 11), QDate(2025, 3, 11)}));
  EXPECT_EQ(reader->texts().at(1), "store-1 2025-03-01 2025-03-31");
  ASSERT_TRUE(home->rows());
  ASSERT_EQ(home->rows()->size(), 2u);
  EXPECT_EQ((*home->rows())[0]["item_id"], "march");
  EXPECT_FALSE(home->loading());
  EXPECT_EQ(home->rangeText(), "Sat, 03/01  ~  Mon, 03/31");
}

TEST_F(AnalyticsHomeTest, AFailureShowsTheErrorUntilRetrySucceeds) {
  auto home = make();
  // Starts from a good load, so the checks after the failure show that its rows and the enabled
  // export do not linger.
  reader->answer(0, homeRows(Json::array({homeRow("a", 1)})));
  ASSERT_TRUE(home->exportButton()->isEnabled());
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto load = home->_load();
    reader->answer(1, reports::ReportRowsResult::failure(reports::ReportReadOutcome::failed, "backend down"));
    co_await std::move(load);
  }());
  EXPECT_EQ(home->error(), QStringLiteral("backend down"));
  // After a failure the rows are present but empty, so they can be read without a null check.
  EXPECT_TRUE(home->rows()->empty());
  EXPECT_FALSE(home->exportButton()->isEnabled());
  auto* text = home->findChild<QLabel*>("analyticsError");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Error: backend down");
  auto* retry = home->findChild<QPushButton*>("analyticsRetry");
  ASSERT_NE(retry, nullptr);
  retry->click();
  // The click hands back no task to await, so the event loop runs for a moment before the third
  // read is counted and answered.
  QTest::qWait(10);
  ASSERT_EQ(reader->calls.size(), 3u);
  reader->answer(2, homeRows(Json::array({homeRow("b", 1)})));
  // Success clears the error to no value at all, which is not the same as an empty message.
  EXPECT_EQ(home->error(), std::nullopt);
  EXPECT_TRUE(home->exportButton()->isEnabled());
}

TEST_F(AnalyticsHomeTest, ExportWritesTheRowsOfTheTapAndReplacesTheFile) {
  ScopedDatePicker picker(DatePicker{{}, [](QWidget*, DateRangePickRequest) -> QCoro::Task<std::optional<DateRange>> {
                                       co_return DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)};
                                     }});
  auto home = make();
  // Call 0 is finished first, so the pick below is the one load in flight and its read is call 1.
  reader->answer(0, homeRows(Json::array()));
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto pick = home->_pickRange();
    QTest::qWait(10);
    reader->answer(1, homeRows(Json::array({homeRow("first", 1)})));
    co_await std::move(pick);
  }());
  const QString path = documents + QStringLiteral("/analytics_2025-03-01_2025-03-31.csv");
  // Reads raw bytes without text mode, so line ends and encoding are compared exactly as they were
  // written.
  auto readBack = [&path] {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  };
  home->exportButton()->click();
  // Checked straight after the click with no wait in between: the export has to finish within the
  // click itself.
  EXPECT_EQ(home->snacks()->current(), QStringLiteral("Exported to ") + path);
  EXPECT_EQ(readBack(), analyticsCsv(*home->rows()).toUtf8());

  // Reloads the same range, so the second export gets the same file name. Finding no "first" in it
  // afterwards shows that the file was replaced, not appended to.
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto load = home->_load();
    reader->answer(2, homeRows(Json::array({homeRow("second", 2), homeRow("ünï", 3)})));
    co_await std::move(load);
  }());
  home->_exportCsv();
  const QByteArray second = readBack();
  EXPECT_EQ(second, analyticsCsv(*home->rows()).toUtf8());
  EXPECT_FALSE(second.contains("first"));
  EXPECT_FALSE(second.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
  EXPECT_TRUE(second.contains("\xC3\xBC")) << "UTF-8";

  // A documents "folder" that is a file cannot take the export.
  QFile blocker(dir.path() + QStringLiteral("/blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Takes effect on the next export, because the screen asks for the folder through the callback.
  documents = blocker.fileName();
  home->_exportCsv();
  EXPECT_TRUE(home->snacks()->current().startsWith(QStringLiteral("Export failed: "))) << home->snacks()->current().toStdString();
}

TEST(AnalyticsCatName, UncategorizedTheMenuNameOrTheId) {
  TempStore store;
  MenuSession menu(store.box());
  // cat-1 has a name, cat-2 an empty one and cat-3 none, which are the three cases the table below
  // tells apart.
  ASSERT_TRUE(awaitTask(menu.load(
                            Json{{"data",
                                  {{"menu",
                                    {{"cat-1", {{"name", "Mains"}}}, {"cat-2", {{"name", ""}}}, {"cat-3", {{"kind", "CAT"}}}}}}}},
                            false))
                  .ok());
  struct Case {
    const char* id;
    bool withMenu;
    const char* name;
  };
  // An empty id gives "Uncategorized" with or without a menu. An id falls back to itself when
  // there is no menu, when the menu lacks it, or when its name is empty or absent.
  const Case cases[] = {{"", true, "Uncategorized"}, {"", false, "Uncategorized"}, {"cat-1", true, "Mains"},
                        {"cat-1", false, "cat-1"},   {"cat-2", true, "cat-2"},       {"cat-3", true, "cat-3"},
                        {"missing", true, "missing"}};
  for (const Case& c : cases)
    EXPECT_EQ(catName(c.withMenu ? &menu : nullptr, QString::fromLatin1(c.id)), QString::fromLatin1(c.name))
        << c.id << " " << c.withMenu;
}

TEST(AnalyticsCsv, CellsInOrderWithDefaultsAndEscapes) {
  const Json full{{"y_m_d", "2025-03-01"}, {"hour", 9},          {"order_kind", "dinein"}, {"order_source", "pos"},
                  {"cat_id", "c1"},        {"item_id", "i1"},    {"item_name", "Burger"},  {"item_qty", 2},
                  {"item_sales", 12.50},   {"mod_id", "m1"},     {"mod_name", "Cheese"},   {"mod_qty", 1},
                  {"mod_sales", 10.00},    {"order_count", 3}};
  // Leaves most keys out: absent texts become empty cells and absent quantities, sales and counts
  // become 0.
  const Json sparse{{"y_m_d", "2025-03-02"}, {"item_id", "a,b"}, {"item_name", "Fish, \"Chips\""}};
  // Sales held as text keep their digits, so "4.50" stays 4.50 while the number 12.50 above is
  // written 12.5. A null hour gives an empty cell.
  const Json textual{{"item_name", "two\nlines"}, {"mod_name", "cr\rhere"}, {"item_sales", "4.50"},
                     {"order_kind", "to,go"}, {"hour", nullptr}};
  const QString csv = analyticsCsv(Json::array({full, sparse, textual}));
  const QStringList lines = csv.split(QLatin1Char('\n'));
  // The header, two plain rows, a row split in two by the line feed inside its quoted name, and
  // the empty piece after the last line feed: 1 + 2 + 2 + 1 = 6.
  ASSERT_EQ(lines.size(), 6) << csv.toStdString();
  EXPECT_EQ(lines[0],
            "date,hour,order_kind,order_source,cat_id,item_id,item_name,item_qty,item_sales,mod_id,mod_name,mod_qty,"
            "mod_sales,order_count");
  EXPECT_EQ(lines[1], "2025-03-01,9,dinein,pos,c1,i1,Burger,2,12.5,m1,Cheese,1,10.0,3");
  EXPECT_EQ(lines[2], "2025-03-02,,,,,\"a,b\",\"Fish, \"\"Chips\"\"\",0,0,,,0,0,0");
  EXPECT_EQ(lines[3] + "\n" + lines[4], ",,\"to,go\",,,,\"two\nlines\",0,4.50,,\"cr\rhere\",0,0,0");
  EXPECT_EQ(lines[5], "") << "the last line ends in a line feed too";

  struct Case {
    const char* text;
    const char* written;
  };
  // A comma, a quote, a line feed or a carriage return puts the cell in quotes, and inner quotes
  // are doubled. Plain and empty texts stay bare.
  const Case cases[] = {{"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
                        {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(_csvEscape(QString::fromLatin1(c.text)), QString::fromLatin1(c.written)) << c.text;
  EXPECT_EQ(analyticsCsvFileName(QDate(2025, 3, 1), QDate(2025, 3, 31)), "analytics_2025-03-01_2025-03-31.csv");
}

}  // namespace
}  // namespace kestrio::analytics
