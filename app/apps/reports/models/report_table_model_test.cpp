/*
 * Builds the hourly and server tables from small fixtures and compares cell texts, alignment,
 * emphasis and header data with fixed expectations. Both cases set US English as the default
 * locale before the rows are made, because the expected money and clock texts are written in that
 * form.
 */
#include "app/apps/reports/models/report_table_model.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QFont>
#include <QLocale>

namespace kestrio::reports {
namespace {

TEST(ReportTableModel, ServerTableOverAFixture) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Net is expected as 100 - 15 = 85.00 and the average ticket as 85 / 3 = 28.33. With zero guests
  // the last column must read $0.00, and the default-built second server, which has no name, must
  // show as Unknown.
  ServerData ann{QStringLiteral("e1"), QStringLiteral("Ann"), 1234.5, 100, 15, 3, 0};
  ServerData nobody{};
  ReportTableModel model(serverTableColumns(), serverTableRows({ann, nobody}));
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 2);
  ASSERT_EQ(model.columnCount(), 7);
  const QStringList expected = {"Ann", "3", "$1,234.50", "$85.00", "$28.33", "0", "$0.00"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(model.index(0, c).data().toString(), expected[c]) << c;
  EXPECT_EQ(model.index(1, 0).data().toString(), "Unknown");
  // Only the server column is left-aligned; Net is bold.
  EXPECT_TRUE(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
  EXPECT_TRUE(model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_TRUE(model.index(0, 3).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model.index(0, 2).data(Qt::FontRole).isValid());
  EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Avg Ticket");
  EXPECT_DOUBLE_EQ(model.headerData(0, Qt::Horizontal, ReportTableModel::ShareRole).toDouble(), 2.4);
}

TEST(ReportTableModel, HourTableRows) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // 150.25 over 5 orders gives 30.05 and 2400 over 8 guests gives 300.00. Each row has a zero as
  // the other divisor, whose average must read $0.00.
  const auto rows = hourTableRows({HourData{11, 150.25, 5, 0}, HourData{14, 2400, 0, 8}});
  ReportTableModel model(hourTableColumns(), rows);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (QStringList{"11:00 AM", "$150.25", "5", "0", "$30.05", "$0.00"}));
  EXPECT_EQ(rows[1], (QStringList{"2:00 PM", "$2,400.00", "0", "8", "$0.00", "$300.00"}));
}

}  // namespace
}  // namespace kestrio::reports
