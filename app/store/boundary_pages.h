#pragma once
// The pages a store boundary shows while its store opens and when it cannot open.
class QLabel;
class QWidget;

namespace kestrio {

// A busy bar in the middle of the page.
QWidget* makeOpeningPage(QWidget* parent);
// Centred, wrapped text for the reason the store did not open.
QLabel* makeErrorPage(QWidget* parent);

}  // namespace kestrio
