/*
 * Opens a store context over a box file and an offline fake backend, so a test works on the
 * documents it passed in. The load is finished before the constructor returns, and the other
 * methods read or change those documents in memory through the context's sessions.
 */
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio::testing {

struct OrderUiTestStore::Backend {
  FakeStoreBackend backend;
};

OrderUiTestStore::OrderUiTestStore(const std::string& folder, Json documents)
    : backend_(std::make_unique<Backend>()) {
  box_ = LocalBox::openFile(QString::fromStdString(folder + "/store_s1.db"), "store_s1");
  // Set before the context is made, so the load below already meets an offline backend.
  backend_->backend.offline = true;
  context_ = std::make_unique<StoreContext>(box_, "s1", backend_->backend, [documents] { return documents; });
  const auto loaded = awaitTask(context_->load());
  // A failed load throws here, so a test that gets a store has a loaded one.
  if (!loaded.ok()) throw std::runtime_error("test store did not load: " + loaded.message());
}

// Defined here because Backend is an incomplete type in the header, and its unique_ptr needs the
// full type to delete it.
OrderUiTestStore::~OrderUiTestStore() = default;

Json OrderUiTestStore::document(const std::string& key) const {
  const SettingSession* session = context_->session(key);
  return session ? session->curr() : Json(nullptr);
}

void OrderUiTestStore::setData(const std::string& key, const std::string& field, Json value) {
  context_->session(key)->set_curr({"data", field}, std::move(value));
}

void OrderUiTestStore::setWholeData(const std::string& key, Json data) {
  context_->session(key)->set_curr({"data"}, std::move(data));
}

Json OrderUiTestStore::menuNode(const std::string& section, const std::string& id) const {
  return context_->menu_session().node(section, id);
}

}  // namespace kestrio::testing
