/*
 * Checks the two list models behind tickets and recall tiles, with Qt's model tester attached
 * before the first fill so that it watches each change. Both tests fill a model, edit the source
 * Json in place, set it again and count the signals. The rule they hold is that changed content
 * announces its own row only, and that setting equal lines again announces nothing.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/apps/orders/ticket/recall_tile_model.h"
#include "app/apps/orders/ticket/ticket_line_model.h"
#include "app/domain/orders/test/order_fixture.h"

namespace kestrio {
namespace {

// The input only points into ticket, so ticket must outlive the call and already contain
// data.details.
std::vector<TicketLineContent> linesOf(const Json& ticket, const std::optional<std::string>& selected = {}) {
  TicketBodyInput in;
  in.snapshot = &ticket;
  in.lines = &ticket["data"]["details"];
  in.selectedDetailId = selected;
  return buildTicketBody(in).lines;
}

// Gives three rows, not four, because the modifier belongs to the line before it: Burger with
// Cheese at 0, the separator at 1 and the voided Tea at 2.
Json ticketFixture() {
  return testing::OrderFixture()
      .line(3.50, "0.00", 2, Json{{"name", "Burger"}})
      .modifier(0.50, Json{{"name", "Cheese"}})
      .line(0, "0.00", 1, Json{{"kind", "SEPARATOR"}})
      .line(1.25, "0.00", 1, Json{{"name", "Tea"}, {"status", "VOID"}})
      .priced();
}

TEST(TicketLineModel, PassesTheModelTesterAndAnnouncesOnlyChangedRows) {
  TicketLineModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Json ticket = ticketFixture();
  model.setLines(linesOf(ticket));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "Burger");
  // What pricing charges: 2 × (3.50 + 0.50).
  EXPECT_EQ(model.data(model.index(0), TicketLineModel::PriceRole).toString(), "$8.00");
  EXPECT_EQ(model.data(model.index(0), TicketLineModel::ModifierCountRole).toInt(), 1);
  EXPECT_TRUE(model.data(model.index(1), TicketLineModel::SeparatorRole).toBool());
  EXPECT_EQ(model.data(model.index(2), TicketLineModel::StateRole).toInt(), static_cast<int>(LineState::voided));

  // Created after the first fill, so that its signals aren't counted.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // Touches the Tea row alone, so the one signal must start and end at row 2.
  ticket["data"]["details"][2]["count"] = "3";
  model.setLines(linesOf(ticket));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
  // Equal lines set again must leave the count at 1.
  model.setLines(linesOf(ticket));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count(), 0);

  const std::string firstId = model.lineAt(0).id;
  model.setLines(linesOf(ticket, firstId));
  EXPECT_TRUE(model.data(model.index(0), TicketLineModel::SelectedRole).toBool());
  EXPECT_EQ(model.rowOfId(firstId), 0);
  EXPECT_EQ(model.rowOfId(""), -1);

  // Dropping the separator takes the rows from 3 to 2, which is expected to come as a single
  // reset.
  ticket["data"]["details"].erase(1);
  model.setLines(linesOf(ticket));
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.rowCount(), 2);
}

TEST(RecallTileModel, PassesTheModelTester) {
  RecallTileModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Json a = testing::OrderFixture().top("daily_seq", 3).line(5.00).priced();
  Json b = testing::OrderFixture("togo").top("uuid", "order-2").top("status", "VOID").priced();
  b["attention"] = true;
  model.setOrders({&a, &b});
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "#3");
  EXPECT_EQ(model.data(model.index(0), RecallTileModel::GrandTotalRole).toString(), "5.00");
  EXPECT_TRUE(model.data(model.index(1), RecallTileModel::VoidedRole).toBool());
  EXPECT_TRUE(model.data(model.index(1), RecallTileModel::AttentionRole).toBool());

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // The same pointers are set again with only b edited, so the model must notice the difference in
  // content, not in address, and announce row 1 alone.
  b["attention"] = false;
  model.setOrders({&a, &b});
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
  model.setOrders({&a});
  EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
}  // namespace kestrio
