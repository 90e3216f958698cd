#pragma once
// Display form of caller numbers and the route a call opens.
#include <QString>

#include "app/utils/string_utils.h"  // formatPhoneNumber, shared with the printed tickets

namespace kestrio {

// "/s/<storeId>/orders/new?kind=delivery&payload=" + URI-encoded {"phone":"<number>"}.
QString deliveryOrderRoute(const QString& storeId, const QString& phoneNumber);

}  // namespace kestrio
