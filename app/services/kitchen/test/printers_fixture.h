#pragma once
// A printers settings document for tests, made apart from the order session: the two
// sessions' headers cannot share a translation unit.
#include <QString>
#include <memory>

#include "kestrio/json.h"

namespace kestrio {
class PrintersSettingsSession;
}

namespace kestrio::testing {

// The document {"data": data} loaded into a session over a box file at path.
std::shared_ptr<PrintersSettingsSession> loadedPrinters(const QString& path, Json data);

}  // namespace kestrio::testing
