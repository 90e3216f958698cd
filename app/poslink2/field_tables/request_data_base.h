#pragma once
// The current request field table of each terminal command group ("transaction",
// "batch", "manage", ...), shared by the card-payment service and the test console of
// one scope. A group has no table until it is first used.
#include <QObject>
#include <map>
#include <string>

#include "kestrio/json.h"

namespace kestrio::poslink {

class RequestDataBase final : public QObject {
  Q_OBJECT
 public:
  explicit RequestDataBase(QObject* parent = nullptr);
  ~RequestDataBase() override;

  // By group name; each table is a list of entry maps.
  std::map<std::string, Json> tables;

  // Drops the listeners; the store owning it calls this when it closes.
  void dispose();

 signals:
  void changed();
};

}  // namespace kestrio::poslink
