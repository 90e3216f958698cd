#pragma once
// The home snapshot's figures from the store's other sessions: time cards, waitlist,
// the kitchen display and the delivery-platform links. Each may be absent.
#include <QMetaObject>
#include <QString>
#include <functional>
#include <vector>

class QObject;

namespace kestrio {

class StoreProviders;
struct HomeSnapshot;

void readStoreSessions(StoreProviders* providers, HomeSnapshot& snapshot);
// Calls onChange, in context, whenever one of those sessions notifies.
std::vector<QMetaObject::Connection> watchStoreSessions(StoreProviders* providers, QObject* context,
                                                        const std::function<void()>& onChange);
// False when the store provides no timecard session: nobody counts as clocked in then.
bool providedClockedIn(StoreProviders* providers, const QString& employeeId);

}  // namespace kestrio
