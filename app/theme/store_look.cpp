/*
 * Holds only the out-of-line, defaulted virtual destructor of the abstract look.
 */
#include "app/theme/store_look.h"

namespace kestrio {

StoreLook::~StoreLook() = default;

}  // namespace kestrio
