#pragma once
// Small helpers of the order dialog tests: find an on-screen key by its label and tap
// it.
#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include "app/widgets/widget_test_support.h"

namespace kestrio::testing {

// The visible button labelled `label` (or named so for screen readers) under root.
inline QAbstractButton* keyOf(QWidget* root, const QString& label) {
  for (auto* b : root->findChildren<QAbstractButton*>())
    if (b->isVisible() && (b->text() == label || b->accessibleName() == label)) return b;
  return nullptr;
}

// Taps the key with a real mouse click; false when there is no such key.
inline bool tap(QWidget* root, const QString& label) {
  QAbstractButton* b = keyOf(root, label);
  if (!b) return false;
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

}  // namespace kestrio::testing
