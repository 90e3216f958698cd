#pragma once

#include <QLabel>
#include <QString>
#include <QToolButton>

// The pieces of the guest pages' app bars: both guest pages draw them alike.
namespace kestrio {

// A flat icon button of the bar, named by its tip for screen readers.
QToolButton* guestBarButton(const QString& glyph, const QString& tip, QWidget* parent);
// The red count over a bar button; hidden until it has a count.
QLabel* guestCountBadge(QWidget* parent);

}  // namespace kestrio
