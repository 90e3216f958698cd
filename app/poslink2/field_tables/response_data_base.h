#pragma once
// The current response field table of each terminal command group: after a command
// its group's table holds the last reply. A group has no table until it is first used.
#include <QObject>
#include <map>
#include <string>

#include "kestrio/json.h"

namespace kestrio::poslink {

class ResponseDataBase final : public QObject {
  Q_OBJECT
 public:
  explicit ResponseDataBase(QObject* parent = nullptr);
  ~ResponseDataBase() override;

  // By group name; each table is a list of entry maps.
  std::map<std::string, Json> tables;

  // Drops the listeners; the store owning it calls this when it closes.
  void dispose();

 signals:
  void changed();
};

}  // namespace kestrio::poslink
