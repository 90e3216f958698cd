#pragma once
// Magnetic-stripe readers are keyboards: a swipe arrives as typed text.
#include <QString>

namespace kestrio::msr_utils {

// The card number in a raw swipe (track 2 ";<digits>=...", track 1 "%B<digits>^...",
// or a bare ";...?" track 2), or the text unchanged when it is none of these.
QString parseMsrCard(const QString& raw);

}  // namespace kestrio::msr_utils
