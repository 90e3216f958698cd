#pragma once
// The order session's part of the home snapshot, kept in a file of its own.
#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <QString>
#include <functional>

#include "kestrio/json.h"

class QObject;

namespace kestrio {

class StoreProviders;
struct HomeSnapshot;

// Live orders, conflicts and the hold timer of the provided OrderSession; nothing when
// the store provides none.
void readOrderSession(StoreProviders* providers, HomeSnapshot& snapshot);
// Calls onChange, in context, whenever the provided OrderSession's orders change.
QMetaObject::Connection watchOrderSession(StoreProviders* providers, QObject* context, std::function<void()> onChange);
// A scanned receipt code over the provided OrderSession and OrderBackend: opens that
// order at payment through `go`, or says through `snack` that no order carries it.
QCoro::Task<> scanOrderCode(StoreProviders* providers, QString storeId, QObject* screen,
                            std::function<void(const QString&, const Json&)> go,
                            std::function<void(const QString&)> snack, QString code);

}  // namespace kestrio
