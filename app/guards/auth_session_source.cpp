#include "app/guards/auth_session_source.h"

namespace kestrio {

AuthSessionSource::~AuthSessionSource() = default;

}  // namespace kestrio
