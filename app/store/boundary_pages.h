#pragma once
// The pages a store boundary shows while its store opens and when it cannot open.
class QLabel;
class QString;
class QWidget;

namespace kestrio {

// A busy bar in the middle of the page, with a line of text under it when one is given.
QWidget* makeOpeningPage(QWidget* parent, const QString& text = {});
// Centred, wrapped text for the reason the store did not open.
QLabel* makeErrorPage(QWidget* parent);

}  // namespace kestrio
