#pragma once
// The snack message of an account-level page (outside any store): one line at the
// bottom of the page for the standard four seconds; a new message replaces the last.
#include <QString>

class QWidget;

namespace kestrio {

inline constexpr int kPageSnackMs = 4000;

void showPageSnack(QWidget* page, const QString& message);
// The message on show, or empty (for tests).
QString pageSnackText(const QWidget* page);

}  // namespace kestrio
