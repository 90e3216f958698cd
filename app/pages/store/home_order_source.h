#pragma once
// The order session's part of the home snapshot, kept in a file of its own: the order
// and settings headers each name their own SaveOutcome, so no file includes both.
#include <QMetaObject>
#include <functional>

class QObject;

namespace kestrio {

class StoreProviders;
struct HomeSnapshot;

// Live orders, conflicts and the hold timer of the provided OrderSession; nothing when
// the store provides none.
void readOrderSession(StoreProviders* providers, HomeSnapshot& snapshot);
// Calls onChange, in context, whenever the provided OrderSession's orders change.
QMetaObject::Connection watchOrderSession(StoreProviders* providers, QObject* context, std::function<void()> onChange);

}  // namespace kestrio
