// Renders the split overview offscreen in the modern and dark themes, landscape and
// portrait, and the table selection dialog over a small floor plan; one PNG each per
// theme:
//   split_overview_shots <output folder>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/table_selection_dialog.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/split/order_split_overview_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace kestrio {
namespace {

using shots::wait;

using shots::passThrough;

using shots::shoot;

// Three master lines and two splits, one of them holding two lines.
std::string fixtureOrder(testing::OrderPageStage& stage) {
  using testing::OrderPageStage;
  // Lines added before the split belong to the master. The splits must exist before s1 and s2 can
  // name index 0, so addSplits is awaited to its end; the second split stays empty.
  const std::string id = stage.newOrder("dinein");
  stage.addLine(id, OrderPageStage::line("l1", Json{{"name", "Burger"}, {"unit_price", "9.50"}, {"count", "2"}}));
  stage.addLine(id, OrderPageStage::line("l2", Json{{"name", "Salad"}, {"unit_price", "7.00"}}));
  stage.addLine(id, OrderPageStage::line("l3", Json{{"name", "Iced Tea"}, {"unit_price", "2.50"}}));
  awaitTask(stage.orders().addSplits(id, 2));
  stage.addLine(id, OrderPageStage::line("s1", Json{{"name", "Fries"}, {"unit_price", "3.50"}}), 0);
  stage.addLine(id, OrderPageStage::line("s2", Json{{"name", "Cola"}, {"unit_price", "2.00"}}), 0);
  return id;
}

// A flat map from id to node: POS lists the rooms, and a room lists its tables and walls by id.
// The tables differ on purpose of coverage: t1 is plain, t2 a circle, t3 turned with a corner
// radius and t4 small, while r2 is a room without tables. Positions and sizes all lie between 0
// and 1.
Json house() {
  return Json::parse(R"({
    "POS": {"subs": ["r1", "r2"]},
    "r1": {"kind": "ROOM", "name": "Main Hall", "x": 0.05, "y": 0.1, "w": 0.4, "h": 0.35, "subs": ["t1", "t2", "t3", "t4"],
           "walls": ["w1", "w2"]},
    "r2": {"kind": "ROOM", "name": "Patio", "x": 0.55, "y": 0.1, "w": 0.4, "h": 0.35, "subs": []},
    "t1": {"kind": "TABLE", "name": "T1", "x": 0.08, "y": 0.1, "w": 0.2, "h": 0.22},
    "t2": {"kind": "TABLE", "name": "T2", "x": 0.4, "y": 0.1, "w": 0.2, "h": 0.22, "shape": "circle"},
    "t3": {"kind": "TABLE", "name": "T3", "x": 0.08, "y": 0.5, "w": 0.2, "h": 0.22, "rotation": 20, "radius": 0.3},
    "t4": {"kind": "TABLE", "name": "Bar 4", "x": 0.72, "y": 0.5, "w": 0.12, "h": 0.1},
    "w1": {"name": "wall", "x": 0.0, "y": 0.92, "w": 1.0, "h": 0.03},
    "w2": {"name": "wall", "x": 0.66, "y": 0.0, "w": 0.02, "h": 0.4}})");
}

}  // namespace
}  // namespace kestrio

// Each theme gives two overview images and one table image, six in all. The exit status is the
// failure count, so 0 means that no failure was reported.
int main(int argc, char** argv) {
  using namespace kestrio;
  // Must precede the QApplication, which picks its platform plugin when constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto& [name, size] : {std::pair{QStringLiteral("landscape"), QSize(1280, 800)},
                                     std::pair{QStringLiteral("portrait"), QSize(480, 860)}}) {
      // A fresh stage for each image keeps orders from piling up between them. It is declared
      // before root, so the page built on its env is destroyed first.
      testing::OrderPageStage stage;
      const std::string id = fixtureOrder(stage);
      QWidget root;
      root.resize(size);
      auto* layout = new QVBoxLayout(&root);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new OrderSplitOverviewPage(stage.env(), nullptr, id, 0, passThrough, &root));
      failures += shoot(root, out + QStringLiteral("/split_overview_%1_%2.png").arg(name, theme), theme);
    }
    {
      // Taken once and used for both the creation times and the dialog, so the ages don't depend
      // on how long the setup takes: 2 h 5 min, 30 min and 10 min.
      const QDateTime now = QDateTime::currentDateTime();
      // Two orders share t1, and t3 has one whose server name sits under facts instead of at the
      // top level. t2 and t4 have no order.
      std::vector<Json> orders = {
          Json{{"uuid", "o1"}, {"open", true}, {"table_id", "t1"}, {"server_first_name", "Ann"},
               {"created_at", now.addSecs(-2 * 3600 - 300).toString(Qt::ISODate).toStdString()}},
          Json{{"uuid", "o2"}, {"open", true}, {"table_id", "t1"},
               {"created_at", now.addSecs(-1800).toString(Qt::ISODate).toStdString()}},
          Json{{"uuid", "o3"}, {"open", true}, {"table_id", "t3"}, {"facts", {{"server_name", "Bo"}}},
               {"created_at", now.addSecs(-600).toString(Qt::ISODate).toStdString()}}};
      QWidget root;
      root.resize(900, 720);
      auto* page = new QWidget(&root);
      ui::setRole(page, "page");
      page->setAttribute(Qt::WA_StyledBackground);
      (new QVBoxLayout(&root))->addWidget(page);
      root.layout()->setContentsMargins(0, 0, 0, 0);
      applyTheme(&root, getThemeData(theme));
      ui::applyStyle(&root, ui::paletteFor(theme));
      root.show();
      auto* dialog = new _TableSelectionDialogContent(page, house(), orders, "t2", "r1", getThemeData(theme), now);
      // The task is kept but not awaited: waiting for an answer here would never reach the grab,
      // which needs the dialog open.
      auto shown = OrderDialogFrame::run(dialog);
      // Runs the event loop so that the dialog is laid out and painted before the grab.
      wait(300);
      if (!root.grab().save(out + QStringLiteral("/table_selection_%1.png").arg(theme))) ++failures;
      // Ends the dialog without an answer; the short wait lets events posted by the closing run
      // while root still exists.
      dialog->finish();
      wait(20);
    }
  }
  return failures;
}
