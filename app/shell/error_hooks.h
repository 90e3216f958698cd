#pragma once
#include <QString>
#include <QtGlobal>

namespace kestrio {

// Framework warnings and errors are printed the usual way first, then logged as a
// warning "<kind>: <text>"; none of them ends the process. Idempotent.
void installErrorHooks();

// The warning text logged for a framework message, e.g. "QtCritical: text".
QString frameworkErrorText(QtMsgType type, const QString& message);

}  // namespace kestrio
