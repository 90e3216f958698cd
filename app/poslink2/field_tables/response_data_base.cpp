#include "app/poslink2/field_tables/response_data_base.h"

namespace kestrio::poslink {

ResponseDataBase::ResponseDataBase(QObject* parent) : QObject(parent) {}

ResponseDataBase::~ResponseDataBase() { dispose(); }

void ResponseDataBase::dispose() { disconnect(this, &ResponseDataBase::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
