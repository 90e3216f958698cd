#pragma once
// The device's touch feedback: the selection click of a tap and three strengths of
// pulse. Screens call these where a handheld gives feedback; Linux desktops and the
// offscreen platform have no haptic device, so there each call gives nothing.
namespace kestrio::haptic_feedback {

void selectionClick();
void lightImpact();
void mediumImpact();
void heavyImpact();

}  // namespace kestrio::haptic_feedback
