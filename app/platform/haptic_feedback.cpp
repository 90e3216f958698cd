#include "app/platform/haptic_feedback.h"

namespace kestrio::haptic_feedback {

// No haptic device on the platforms this builds for.
void selectionClick() {}
void lightImpact() {}
void mediumImpact() {}
void heavyImpact() {}

}  // namespace kestrio::haptic_feedback
