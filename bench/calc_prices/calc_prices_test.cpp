/*
 * Runs the built calc_prices program as a child process and checks its output against calcPrices
 * called directly in the test. runProgram feeds the whole input, closes it and gathers the exit
 * code and output lines; priced makes the expected ticket. Both sides use build number 42, since a
 * different one could change the result.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <vector>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/test/order_fixture.h"

namespace {

using kestrio::testing::OrderFixture;

// exitCode stays -1 when the program did not start or did not finish in time, which no normal exit
// of it (0, 1 or 2) can be mistaken for.
struct ProgramRun {
  int exitCode = -1;
  QList<QByteArray> lines;  // standard output, without the final empty piece
};

ProgramRun runProgram(const std::string& input) {
  QProcess proc;
  proc.start(QStringLiteral(CALC_PRICES_BIN), {QStringLiteral("--build-no=42")});
  ProgramRun run;
  if (!proc.waitForStarted()) return run;
  proc.write(input.data(), static_cast<qint64>(input.size()));
  // The program reads until end of input, so without this close it would keep waiting and
  // waitForFinished would time out.
  proc.closeWriteChannel();
  if (!proc.waitForFinished()) return run;
  run.exitCode = proc.exitCode();
  run.lines = proc.readAllStandardOutput().split('\n');
  // Splitting "a\nb\n" gives "a", "b" and an empty piece; only that last one is dropped, so an
  // empty line in the middle still counts.
  if (!run.lines.isEmpty() && run.lines.back().isEmpty()) run.lines.removeLast();
  return run;
}

Json priced(Json ticket) {
  kestrio::calcPrices(ticket, true, "42");
  return ticket;
}

TEST(CalcPricesProgram, AnswersEveryLineInOrder) {
  const Json first = OrderFixture().line(12.5, "0.08", 2).payment("CASH", 5).json();
  const Json second =
      OrderFixture("togo").line(3).dollarDiscount(1).split(OrderFixture().line(2).payment("CREDIT", 2)).json();
  // Each input line and whether it is a ticket; the output has one line for each.
  const std::vector<std::pair<std::string, Json>> input = {
      {first.dump(), priced(first)},   {"not json", nullptr}, {"", nullptr},  {"  \t", nullptr},
      {second.dump(), priced(second)}, {"[1, 2]", nullptr},   {"7", nullptr}, {first.dump() + "\r", priced(first)},
  };
  std::string text;
  for (const auto& [line, expected] : input) text += line + "\n";
  const ProgramRun run = runProgram(text);
  EXPECT_EQ(run.exitCode, 1);  // some lines were not tickets
  ASSERT_EQ(run.lines.size(), static_cast<qsizetype>(input.size()));
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Parsing without exceptions turns a broken line into a failed expectation that names its
    // index.
    const Json out = Json::parse(run.lines[static_cast<qsizetype>(i)].toStdString(), nullptr, false);
    if (input[i].second.is_null()) {
      ASSERT_TRUE(out.is_object()) << "line " << i;
      EXPECT_EQ(out.size(), 1u) << "line " << i;
      EXPECT_TRUE(out.contains("error") && out["error"].is_string()) << "line " << i;
    } else {
      EXPECT_EQ(out, input[i].second) << "line " << i;
    }
  }
}

TEST(CalcPricesProgram, OnlyTicketsExitCleanly) {
  const Json ticket = OrderFixture().line(4).json();
  const ProgramRun run = runProgram(ticket.dump() + "\n" + ticket.dump());  // no final newline
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 2);
  EXPECT_EQ(Json::parse(run.lines[1].toStdString()), priced(ticket));
}

}  // namespace
