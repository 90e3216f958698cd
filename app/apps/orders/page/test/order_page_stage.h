#pragma once
// An open store for the order page's tests, screenshots and benchmarks: the store
// context over a box file from given documents, an order session whose backend hands
// out daily numbers and accepts version-checked uploads (recorded), the store's task
// owner and a recording message sink.
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/orders/page/order_page_env.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {
class OrderSession;
class StoreTaskOwner;
struct AppBarActions;
}  // namespace kestrio

namespace kestrio::testing {

class FakeClock;
class OrderUiTestStore;

class OrderPageStage {
 public:
  // A store with a small menu and modifier tree, or the given documents.
  OrderPageStage();
  explicit OrderPageStage(Json documents);
  ~OrderPageStage();

  static Json defaultDocuments();

  OrderPageEnv env();
  OrderSession& orders() { return *orders_; }
  OrderUiTestStore& store() { return *store_; }
  StoreTaskOwner& tasks() { return *tasks_; }
  FakeClock& clock() { return *clock_; }
  std::string newOrder(const std::string& kind = "dinein");
  void addLine(const std::string& orderId, Json line, int idx = -1);
  static Json line(const std::string& id, Json extra = Json::object());

  const std::vector<Json>& upserts() const;
  // The backend's daily numbers answer "offline" while set.
  void setNumbersUnreachable(bool unreachable);
  const QStringList& snacks() const;
  // The app-bar buttons' actions over this store: the context's language and a theme
  // notifier over its look.
  std::shared_ptr<const AppBarActions> appBarActions();
  // Clicks the language and the theme button of `bar`; true when the store's language
  // and theme both changed.
  bool languageAndThemeSwitch(QWidget* bar);
  std::vector<std::pair<QString, QVariant>> visits;

 private:
  struct Parts;
  QTemporaryDir dir_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<OrderUiTestStore> store_;
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<OrderSession> orders_;
  std::unique_ptr<StoreTaskOwner> tasks_;
};

}  // namespace kestrio::testing
