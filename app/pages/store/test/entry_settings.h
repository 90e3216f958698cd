#pragma once
// Sets data entries of an open store's settings documents in memory, from a file of its
// own.
#include <string>

#include "kestrio/json.h"

namespace kestrio {
class StoreContext;
}

namespace kestrio::testing {

void setDocumentData(StoreContext& store, const std::string& document, const Json& entries);

}  // namespace kestrio::testing
