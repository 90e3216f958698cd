#pragma once
// The current request field table of each terminal command group, shared by the
// card-payment service and the test console of one scope. A group's slot is empty
// until first read, which builds the group's default table.
#include <QObject>

#include "app/poslink2/field_tables/field_table_slots.h"

namespace kestrio::poslink {

class RequestDataBase final : public QObject, public FieldTableSlots {
  Q_OBJECT
 public:
  explicit RequestDataBase(QObject* parent = nullptr);
  ~RequestDataBase() override;

  // Drops the listeners; the store owning it calls this when it closes.
  void dispose();

 signals:
  void changed();
};

}  // namespace kestrio::poslink
