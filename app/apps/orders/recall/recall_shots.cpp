// Renders the recall screens offscreen in the modern and dark themes: the Live tab wide
// and compact, the Search tab with filters and results, the order details dialog and
// the conflict review; one PNG each per theme:
//   recall_shots <output folder>
#include <QApplication>
#include <QVBoxLayout>

#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/recall/order_conflict_review_page.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/recall_page.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/recall/recall_search_pane.h"
#include "app/apps/orders/ticket/test/shot_support.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;

// Blocks until a task without a result has ended. The inner coroutine gives awaitTask an int to
// return, and takes the task as a parameter so that its own frame owns it while it is awaited.
void finish(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

// One order to draw. The price is text because it goes into both unit_price and the payment
// amount; an empty customer means the order gets no customer block.
struct Sample {
  const char* kind;
  const char* source;
  const char* name;
  const char* price;
  const char* customer;
};
// The order of the rows counts: a row's position becomes its daily_seq, and main picks orders by
// index, ids[2] for the details and ids[4] for the conflict.
const Sample kSamples[] = {
    {"dinein", "pos", "Burger", "9.50", ""},           {"togo", "pos", "Salad", "7.00", "Maria Lopez"},
    {"pickup", "onlineorder", "Steak", "21.00", "Sam Lee"}, {"delivery", "zelmora", "Pizza", "14.00", "Ana Cruz"},
    {"dinein", "kiosk", "Noodles", "11.25", ""},       {"togo", "tableside", "Wrap", "8.75", ""},
    {"dinein", "pos", "Fish Tacos", "12.00", ""},      {"pickup", "scanorder", "Curry", "13.50", "Li Wei"},
};

// Saves the samples as orders and returns their ids in table order, so ids[n] has daily_seq n + 1.
std::vector<std::string> fill(OrderPageStage& stage) {
  std::vector<std::string> ids;
  int seq = 1;
  for (const Sample& s : kSamples) {
    const std::string id = stage.newOrder(s.kind);
    stage.addLine(id, OrderPageStage::line("l" + std::to_string(seq), Json{{"name", s.name}, {"unit_price", s.price}}));
    finish(stage.orders().editOrder(id, [&](Json& o) {
      o["daily_seq"] = seq;
      o["source"] = s.source;
      o["server"] = "Ann";
      if (*s.customer) o["data"]["customer"] = Json{{"name", s.customer}, {"phone", "5551234567"}};
      // Orders 3 and 6 get an approved cash payment, p3 and p6; the details shot later selects p3.
      if (seq % 3 == 0)
        o["data"]["pay"] = Json::array({{{"id", "p" + std::to_string(seq)}, {"method", "CASH"}, {"action", "SALE"},
                                         {"status", "APPROVED"}, {"amount", s.price}}});
    }));
    (void)awaitTask(stage.orders().upsertOrderRemote(id));
    ids.push_back(id);
    ++seq;
  }
  // The fifth order met a real conflict: the station's copy has one more line.
  Json server = *stage.orders().snapshot(ids[4]);
  // Copied before the conflict fields are set on server, so the kept copy holds no conflict of its
  // own. The extra line then goes to the kept copy alone.
  Json local = server;
  local["data"]["details"].push_back(OrderPageStage::line("extra", Json{{"name", "Spring Rolls"}, {"unit_price", "5.50"}}));
  server["is_conflict"] = true;
  server["conflict"] = local;
  server["version"] = 2;
  finish(stage.orders().addToSynced(ids[4], server));
  return ids;
}

// Search answers from the store's own orders, as order_facts would hold them.
class SessionFacts final : public OrderFactsReader {
 public:
  explicit SessionFacts(OrderSession& orders) : orders_(orders) {}
  // The filters are ignored: each order of today comes back whatever was asked, so the selections
  // made before the search shot do not thin out its rows.
  QCoro::Task<OrderBackendResult> searchFacts(std::vector<supabase::FilterNode>) override {
    Json rows = Json::array();
    for (const Json* o : orders_.todayAllOrders()) {
      // The facts' fields are spread over the row itself and put under "facts" as well. The const
      // subscripts need facts and uuid to be present, while a missing source becomes null.
      Json row = (*o)["facts"];
      row["order_id"] = (*o)["uuid"];
      row["source"] = o->value("source", Json());
      row["facts"] = (*o)["facts"];
      rows.push_back(row);
    }
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, rows);
  }

 private:
  OrderSession& orders_;
};

// The layout and the child both end up owned by root, so they are destroyed with it.
QWidget* rootOf(QWidget& root, QWidget* child) {
  auto* layout = new QVBoxLayout(&root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  return child;
}

}  // namespace
}  // namespace kestrio

// The exit code is the sum of what the shots return. Each theme gives five pictures, ten in all.
int main(int argc, char** argv) {
  using namespace kestrio;
  // Must come before the QApplication, which picks its platform plugin when it is constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto& [name, size] : {std::pair{QStringLiteral("wide"), QSize(1280, 800)},
                                     std::pair{QStringLiteral("compact"), QSize(420, 860)}}) {
      // A fresh stage for each picture keeps one scene's changes out of the next. It is declared
      // before root, so the widgets are destroyed while the orders still exist.
      OrderPageStage stage;
      fill(stage);
      RecallEnv env;
      env.page = stage.env();
      QWidget root;
      root.resize(size);
      rootOf(root, new RecallPage(env, &root));
      failures += shots::shoot(root, out + QStringLiteral("/recall_live_%1_%2.png").arg(name, theme), theme);
    }
    {
      OrderPageStage stage;
      fill(stage);
      SessionFacts facts(stage.orders());
      RecallEnv env;
      env.page = stage.env();
      env.facts = &facts;
      QWidget root;
      root.resize(1280, 800);
      auto* page = new RecallPage(env, &root);
      rootOf(root, page);
      page->selectTab(RecallPage::Search);
      RecallSearchPane* search = page->searchPane();
      search->_togglePayment("Cash");
      search->_toggleSource("pos");
      // Awaited, so that the result rows are in before the picture is taken.
      finish(search->_search());
      failures += shots::shoot(root, out + QStringLiteral("/recall_search_%1.png").arg(theme), theme);
    }
    {
      OrderPageStage stage;
      const auto ids = fill(stage);
      RecallEnv env;
      env.page = stage.env();
      QWidget root;
      root.resize(1280, 800);
      rootOf(root, new RecallPage(env, &root));
      root.show();
      shots::wait(50);
      const Json* order = stage.orders().getById(ids[2]);
      // The dialog's task lasts as long as the dialog is open; awaiting it here would never reach
      // the shot, so it runs detached.
      runDetached(showOrderDetailsDialog(env, &root, Json::object(), tileFromOrder(*order), true));
      if (auto* dialog = openOrderDetailsDialog(&root)) dialog->selectPayment("p3");
      failures += shots::shoot(root, out + QStringLiteral("/order_details_dialog_%1.png").arg(theme), theme);
    }
    {
      OrderPageStage stage;
      const auto ids = fill(stage);
      RecallEnv env;
      env.page = stage.env();
      QWidget root;
      root.resize(1280, 800);
      auto* review = new OrderConflictReviewPage(env, ids[4], {}, &root);
      rootOf(root, review);
      // "extra" is the line that fill gave to the kept copy only, so the picture shows a merge
      // under way.
      review->carryLine("extra");
      failures += shots::shoot(root, out + QStringLiteral("/conflict_review_%1.png").arg(theme), theme);
    }
  }
  return failures;
}
