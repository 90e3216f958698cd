#pragma once
// The managers' notice of a register void or refund, with the store's messaging
// settings of that operation. Started, not awaited; never raises.
#include <QString>

#include "app/services/notices/notice_sender.h"
#include "kestrio/json.h"

namespace kestrio {

class StoreContext;

void notifyEcrOperation(const StoreContext& store, NoticeStore notices, const QString& operation, Json data);

}  // namespace kestrio
