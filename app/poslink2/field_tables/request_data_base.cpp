#include "app/poslink2/field_tables/request_data_base.h"

#include <stdexcept>
#include <string>

#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {

const char* commandGroupName(Command command) {
  static constexpr std::array<const char*, kCommandCount> kNames = {"Transaction", "Manage",  "Batch",   "Report",
                                                                    "Device",      "Form",    "Payload", "Ped"};
  return kNames[static_cast<std::size_t>(command)];
}

RequestDataBase::RequestDataBase(QObject* parent) : QObject(parent) {}

RequestDataBase::~RequestDataBase() { dispose(); }

Table& RequestDataBase::data(Command group) {
  auto& slot = slots_[static_cast<std::size_t>(group)];
  if (!slot) {
    if (group != Command::TRANSACTION) {
      throw std::logic_error(std::string("The ") + commandGroupName(group) + " request tables are not available yet.");
    }
    slot = TransactionReqData::doCreditData();
  }
  return *slot;
}

void RequestDataBase::setData(Command group, Table table) { slots_[static_cast<std::size_t>(group)] = std::move(table); }

void RequestDataBase::dispose() { disconnect(this, &RequestDataBase::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
