#pragma once
// An open store for the dispatcher tests: the store context over a box file, loaded from
// the documents a test gives, with the settings reachable without the settings headers.
#include <memory>
#include <string>

#include "kestrio/json.h"

namespace kestrio {
class LocalBox;
class StoreContext;
}  // namespace kestrio

namespace kestrio::testing {

class OrderUiTestStore {
 public:
  // `documents`: key -> {"data": ...}; the store's box lives in `folder`.
  OrderUiTestStore(const std::string& folder, Json documents);
  ~OrderUiTestStore();

  StoreContext& context() const { return *context_; }
  const std::shared_ptr<LocalBox>& box() const { return box_; }
  // The whole document, or null.
  Json document(const std::string& key) const;
  // Sets data.<field> of the document in memory.
  void setData(const std::string& key, const std::string& field, Json value);
  void setWholeData(const std::string& key, Json data);
  Json menuNode(const std::string& section, const std::string& id) const;

 private:
  struct Backend;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<LocalBox> box_;
  std::unique_ptr<StoreContext> context_;
};

}  // namespace kestrio::testing
