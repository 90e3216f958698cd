/*
 * Sets up the field table slots for the request side and cuts each connection to changed on
 * dispose, which the destructor repeats.
 */
#include "app/poslink2/field_tables/request_data_base.h"

#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

RequestDataBase::RequestDataBase(QObject* parent)
    : QObject(parent), FieldTableSlots(TableSide::Request) {}

RequestDataBase::~RequestDataBase() { dispose(); }

void RequestDataBase::dispose() { disconnect(this, &RequestDataBase::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
