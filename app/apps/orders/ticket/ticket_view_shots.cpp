// Renders the ticket views offscreen over fixture orders, in the modern and dark
// themes, and writes one PNG per scene and theme:
//   ticket_view_shots <output folder>
#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/orders/ticket/ticket_vertical_control.h"
#include "app/domain/orders/order_kinds.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

using shots::wait;

// The extra fields are written last, so an id or name among them would replace the one passed in.
Json item(const std::string& id, const std::string& name, Json extra = Json::object()) {
  Json line{{"id", id}, {"name", name}};
  for (auto& [k, v] : extra.items()) line[k] = v;
  return line;
}

// Held, void, to-void, placed and modifier lines, a note, a separator and a discount.
std::string busyTicket(testing::TicketViewStage& stage) {
  OrderFixture f;
  f.line(12.95, "0.00", 1, item("L1", "Cheeseburger", {{"status", "PLACED"}, {"perc_disc", "10"}}))
      .modifier(1.50, {{"id", "M1"}, {"name", "Bacon"}, {"status", "PLACED"}})
      .modifier(0.75, {{"id", "M2"}, {"name", "Extra Cheese"}, {"count", "2"}, {"status", "PLACED"}})
      .line(3.50, "0.00", 2,
            item("L2", "Iced Tea (Large)",
                 {{"base_name", "Iced Tea"}, {"sub_price_id", "lg"},
                  {"sub_prices", Json::array({Json{{"id", "sm"}, {"size", "Small"}, {"price", "2.50"}},
                                              Json{{"id", "lg"}, {"size", "Large"}, {"price", "3.50"}}})}}))
      .line(0, "0.00", 1, item("S1", "", {{"kind", "SEPARATOR"}}))
      .line(18.00, "0.00", 1, item("L3", "Grilled Salmon with Lemon Butter and Seasonal Vegetables",
                                   {{"status", "HOLD"}, {"hold_till", "2026-01-05 19:30:00"}, {"togo", true}}))
      .modifier(0, {{"id", "M3"}, {"name", "No Salt"}, {"status", "HOLD"}})
      .line(6.25, "0.00", 1, item("L4", "Caesar Salad", {{"status", "VOID"}}))
      .modifier(1.00, {{"id", "M4"}, {"name", "Chicken"}, {"status", "VOID"}})
      .line(4.00, "0.00", 1, item("L5", "Garlic Bread", {{"status", "TO_VOID"}}))
      .line(0, "0.00", 1, item("N1", "Allergy: nuts", {{"kind", "NOTE"}}))
      .dollarDiscount(2.00)
      .order("table", "12");
  // Fields of the order itself rather than of its lines; put() gives back the id by which the
  // stage and the views find the ticket.
  const std::string id = stage.put(f, Json{{"daily_seq", 42},
                                            {"guest_count", 4},
                                            {"server_id", "Maria"},
                                            {"created_at", "2026-01-05 18:05:00"}});
  // These facts are set by hand and have to agree with the lines above: one held line, L3, with
  // the same 19:30 hold time. Changing L3's hold means changing them too.
  stage.edit(id, [](Json& o) {
    o["facts"]["table_name"] = "12";
    o["facts"]["is_hold"] = true;
    o["facts"]["held_item_count"] = 1;
    o["facts"]["earliest_hold_till"] = "2026-01-05 19:30:00";
  }, 99);  // an index past the splits edits without repricing
  // The line controls draw their states from the selected line, so the picture needs one selected.
  stage.select(id, "L2");
  return id;
}

// One fixture serves both pictures. Both tickets are put into the same stage, so the uuid and
// daily_seq differ by state. Two at 9.50 and one at 3.00 come to 22.00, the amount of the cash
// payment.
std::string paidTicket(testing::TicketViewStage& stage, bool voided) {
  OrderFixture f("togo");
  f.top("uuid", voided ? "void-order" : "paid-order")
      .line(9.50, "0.00", 2, item("P1", "Pad Thai"))
      .line(3.00, "0.00", 1, item("P2", "Spring Rolls"))
      .payment("CASH", 22.00);
  const std::string id = stage.put(f, Json{{"daily_seq", voided ? 8 : 7}, {"created_at", "2026-01-05 12:30:00"}});
  // Voided only after the order is stored with its payment, so the voided ticket still carries the
  // same lines and payment as the paid one.
  if (voided) stage.edit(id, [](Json& o) { o["voided"] = true; }, 99);
  return id;
}

// The totals are written straight into data.order, so they must agree among themselves: 100.00 by
// credit less the 4.00 discount is 96.00 by cash, and the 18.00 gratuity is 0.180 of 100.00. The
// edit comes after put() and skips repricing, which leaves these figures standing.
std::string cashDiscountTicket(testing::TicketViewStage& stage) {
  OrderFixture f("pickup");
  f.top("uuid", "cd-order").line(100.00, "0.00", 1, item("C1", "Party Platter"));
  const std::string id = stage.put(f, Json{{"daily_seq", 15}});
  stage.edit(id, [](Json& o) {
    Json& d = o["data"]["order"];
    d["enable_cd"] = true;
    d["is_cd2"] = true;
    d["cd_dollar"] = "4.00";
    d["pay_by_cash"] = "96.00";
    d["pay_by_credit"] = "100.00";
    d["grat"] = {{"total", "18.00"}, {"data", {{"service_fee", {{"amount", "18.00"}, {"value", "0.180"}}}}}};
  }, 99);
  return id;
}

// The box has no parent, so the caller must add it to a layout, whose widget then owns it along
// with the title and the inner view.
QWidget* framed(QWidget* inner, const QString& title) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(8, 8, 8, 8);
  auto* label = new QLabel(title);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  v->addWidget(label);
  v->addWidget(inner);
  return box;
}

// Each tile starts from the same plain order, sent to the kitchen and entered at the pos, and
// changes only the fields its state needs. The vector's order is the order in the grid.
std::vector<RecallTileData> tileStates() {
  const auto tile = [](const char* seq, const char* kind, const char* total) {
    RecallTileData d;
    d.daily_seq = seq;
    d.kind = kind;
    d.grand_total = total;
    d.created_at = "2026-01-05 18:05:00";
    d.server_name = "Maria";
    d.kitchened = true;
    d.source = "pos";
    return d;
  };
  std::vector<RecallTileData> out;
  auto plain = tile("12", "dinein", "48.20");
  plain.table_name = "Patio 4";
  out.push_back(plain);
  auto paid = tile("13", "togo", "22.00");
  paid.paid = paid.receipted = true;
  out.push_back(paid);
  auto voided = tile("14", "pickup", "15.75");
  // Two states at once, to show how the tile draws an order that was paid and then voided.
  voided.voided = voided.paid = true;
  out.push_back(voided);
  auto refunded = tile("15", "delivery", "31.10");
  refunded.refunded = true;
  refunded.customer_name = "Ann Lee";
  refunded.customer_phone = "555-0142";
  refunded.address = "1 Main St, Springfield IL, 62701";
  out.push_back(refunded);
  auto attention = tile("16", "dinein", "64.00");
  // A hold and three splits go with the attention mark, so the tile shows them together.
  attention.attention = attention.is_hold = true;
  attention.split_count = 3;
  out.push_back(attention);
  auto conflict = tile("17", "togo", "9.99");
  // The conflict flag also makes main() give this tile a review handler.
  conflict.is_conflict = true;
  conflict.source = "thirdparty";
  conflict.kh_provider = "DoorDash";
  conflict.service_kind = "ASAP";
  out.push_back(conflict);
  // An order with neither a daily number nor a total and not yet sent to the kitchen, which leaves
  // the tile its order_id and service time to show.
  auto online = tile("", "pickup", "");
  online.order_id = "c1f0-77aa";
  online.source = "zelmora";
  online.service_time = "2026-01-05 19:15:00";
  online.kitchened = false;
  out.push_back(online);
  // Has to stay last, since main() marks the final tile as selected.
  auto selected = tile("19", "dinein", "12.50");
  selected.source = "kiosk";
  out.push_back(selected);
  return out;
}

// The scene must be complete before this call, because theme and style are applied to the root and
// what it holds at that moment. The wait after show() lets the window settle before it is grabbed.
// Returns 1 when the picture cannot be saved, so callers can add the results up.
int shoot(QWidget& root, const QString& file, const QString& theme) {
  const ThemeData& data = getThemeData(theme);
  applyTheme(&root, data);
  ui::applyStyle(&root, ui::paletteFor(data));
  root.show();
  wait(250);
  return root.grab().save(file) ? 0 : 1;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // Must come before QApplication, which picks its platform plugin when it is constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    // A fresh stage for each theme: the bars scene splits the busy ticket and voids a part, and
    // the next theme must start from the unsplit one.
    testing::TicketViewStage stage;
    stage.setWorkflow(Json{{"auto_receipt_after_save", true},
                           {"auto_kitchen_after_save", true},
                           {"auto_kitchen_after_receipt", true},
                           {"auto_receipt_after_pay", true}});
    const TicketViewEnv& env = stage.env();
    const std::string busy = busyTicket(stage);
    const std::string paid = paidTicket(stage, false);
    const std::string voided = paidTicket(stage, true);
    const std::string cd = cashDiscountTicket(stage);
    // The views need an event handler, but nothing is tapped here, so it ignores what it gets.
    const auto none = [](Json) {};

    {  // The busy ticket with its bar and the line controls beside it.
      // The root lives on the stack inside its own block, so each scene's views are destroyed
      // before the next scene changes the orders, and before the stage they read from goes.
      QWidget root;
      auto* h = new QHBoxLayout(&root);
      auto* left = new QVBoxLayout;
      // The pane takes the spare height and the bar keeps its own. Both get their parent when the
      // left layout joins the root's layout below.
      left->addWidget(new TicketPane(env, busy, -1, none), 1);
      left->addWidget(new TicketControls(env, busy, none));
      h->addLayout(left, 1);
      h->addWidget(new VerticalTicketControls(env, busy, none));
      root.resize(520, 860);
      failures += shoot(root, out + "/ticket_lines_" + theme + ".png", theme);
    }
    {  // Paid and voided tickets side by side.
      QWidget root;
      auto* h = new QHBoxLayout(&root);
      h->addWidget(framed(new TicketPane(env, paid, -1, none), "Paid"));
      h->addWidget(framed(new TicketPane(env, voided, -1, none), "Voided"));
      root.resize(760, 460);
      failures += shoot(root, out + "/ticket_paid_void_" + theme + ".png", theme);
    }
    {  // Cash-discount totals with the pay bar.
      QWidget root;
      // The same arrangement, with the pay bar under the pane.
      auto* v = new QVBoxLayout(&root);
      v->addWidget(new TicketPane(env, cd, -1, none), 1);
      v->addWidget(new PayTicketControls(env, cd, none));
      root.resize(420, 520);
      failures += shoot(root, out + "/ticket_cash_discount_" + theme + ".png", theme);
    }
    {  // The four bars and the voided split bar.
      // This changes the busy ticket for good, so the scene has to come after the one that shows
      // it whole. waitFor() blocks until the splits exist, since the next line reaches into
      // splits[1].
      QCoro::waitFor(stage.session().addSplits(busy, 2));
      stage.edit(busy, [](Json& o) { o["splits"][1]["voided"] = true; });
      QWidget root;
      auto* v = new QVBoxLayout(&root);
      v->addWidget(framed(new TicketControls(env, busy, none), "TicketControls (held lines: Release)"));
      v->addWidget(framed(new PayTicketControls(env, busy, none), "PayTicketControls"));
      v->addWidget(framed(new SplitTicketMasterControls(env, busy, none), "SplitTicketMasterControls"));
      // The index picks the split: 0 is the live one and 1 the one voided above.
      v->addWidget(framed(new SplitTicketSubControls(env, busy, 0, none), "SplitTicketSubControls"));
      v->addWidget(framed(new SplitTicketSubControls(env, busy, 1, none), "SplitTicketSubControls (voided split)"));
      root.resize(620, 860);
      failures += shoot(root, out + "/ticket_bars_" + theme + ".png", theme);
    }
    {  // Order tiles in their states.
      QWidget root;
      auto* grid = new QGridLayout(&root);
      grid->setSpacing(10);
      const auto tiles = tileStates();
      for (std::size_t i = 0; i < tiles.size(); ++i) {
        // The tile's colour comes from its order kind, so tiles of one kind share a colour
        // whatever their state.
        auto* tile = new RecallOrderTile(tiles[i], QColor::fromRgba(orderKindColor(tiles[i].kind)),
                                         env.l10n());
        // Four tiles of 210 with three gaps of 10 take 870 of the 920 width, and two rows of 150
        // with one gap take 310 of the 340 height; the rest is left for the margins.
        tile->setFixedSize(210, 150);
        if (tiles[i].is_conflict) tile->setOnReview([] {});
        tile->setSelected(i + 1 == tiles.size());
        // Four to a row: index 5 lands in row 1, column 1, and the eight tiles fill two rows.
        grid->addWidget(tile, static_cast<int>(i / 4), static_cast<int>(i % 4));
      }
      root.resize(920, 340);
      failures += shoot(root, out + "/recall_tiles_" + theme + ".png", theme);
    }
  }
  // The exit code is the number of pictures that could not be saved: 0 when all were written, at
  // most 10 for five scenes in two themes.
  return failures;
}
