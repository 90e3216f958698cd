#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "app/apps/orders/utils/order_pricing.h"
#include "app/apps/orders/utils/test/order_fixture.h"

namespace {

using kestrio::testing::OrderFixture;

TEST(CalcPricesProgram, PricesEachLineAndKeepsLinesAligned) {
  const Json first = OrderFixture().line(12.5, "0.08", 2).payment("CASH", 5).json();
  const Json second =
      OrderFixture("togo").line(3).dollarDiscount(1).split(OrderFixture().line(2).payment("CREDIT", 2)).json();
  const std::string input = first.dump() + "\nnot json\n" + second.dump() + "\n";

  QProcess proc;
  proc.start(QStringLiteral(CALC_PRICES_BIN), {QStringLiteral("--build-no=42")});
  ASSERT_TRUE(proc.waitForStarted());
  proc.write(input.data(), static_cast<qint64>(input.size()));
  proc.closeWriteChannel();
  ASSERT_TRUE(proc.waitForFinished());
  EXPECT_EQ(proc.exitCode(), 1);  // one line was not a ticket

  const QList<QByteArray> lines = proc.readAllStandardOutput().split('\n');
  ASSERT_GE(lines.size(), 3);
  Json expected = first;
  kestrio::calcPrices(expected, true, "42");
  EXPECT_EQ(Json::parse(lines[0].toStdString()), expected);
  EXPECT_TRUE(Json::parse(lines[1].toStdString()).contains("error"));
  expected = second;
  kestrio::calcPrices(expected, true, "42");
  EXPECT_EQ(Json::parse(lines[2].toStdString()), expected);
}

}  // namespace
