#pragma once
// An admin page's settings write, said where the person is looking: once the write ends
// and the page still lives, a refused write shows "Save failed: <reason>" and no success,
// and only an accepted one runs what follows it (the sync mark, the success text).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "app/state/setting_session.h"

class QObject;

namespace kestrio {

void whenSaved(QCoro::Task<SettingSaveResult> write, QObject* page, std::function<void(const QString&)> failed,
               std::function<void()> saved = {});

// The text a refused write shows.
QString saveFailedText(const SettingSaveResult& result);

}  // namespace kestrio
