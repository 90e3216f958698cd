#include "app/poslink2/field_tables/request_data_base.h"

#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {

RequestDataBase::RequestDataBase(QObject* parent)
    : QObject(parent), FieldTableSlots("request", &TransactionReqData::doCreditData) {}

RequestDataBase::~RequestDataBase() { dispose(); }

void RequestDataBase::dispose() { disconnect(this, &RequestDataBase::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
