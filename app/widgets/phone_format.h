#pragma once
// Display form of caller numbers and the route a call opens.
#include <QString>

namespace kestrio {

// Ten digits as "(555) 123-4567"; eleven starting with 1 drop the 1 first; anything
// else exactly as received.
QString formatPhoneNumber(const QString& number);

// "/s/<storeId>/orders/new?kind=delivery&payload=" + URI-encoded {"phone":"<number>"}.
QString deliveryOrderRoute(const QString& storeId, const QString& phoneNumber);

}  // namespace kestrio
