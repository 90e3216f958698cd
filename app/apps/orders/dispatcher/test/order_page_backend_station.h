#pragma once
// A station of a fresh store on the test backend, opened through the program's store
// parts, with its menu and workflow documents set.
#include <QString>
#include <memory>

#include "kestrio/json.h"

namespace kestrio {
class StoreBoundary;
class StoreSession;
}  // namespace kestrio

namespace kestrio::testing {

class OrderPageBackendStation {
 public:
  OrderPageBackendStation();
  ~OrderPageBackendStation();

  // Signs in, creates the store and opens it; the error text when a step failed.
  QString open(const Json& menuData, const Json& workflowData);
  StoreSession& session() const;
  StoreBoundary& boundary() const { return *boundary_; }
  const QString& storeId() const { return storeId_; }
  // Sets data.<key> of the open store's settings document and saves it; the error text
  // when that failed.
  QString setData(const std::string& document, const std::string& key, const Json& value);
  // Rows of the backend's database as the test harness reads them.
  static Json query(const QString& sql, const QStringList& params = {});

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<StoreBoundary> boundary_;
  QString storeId_;
};

}  // namespace kestrio::testing
