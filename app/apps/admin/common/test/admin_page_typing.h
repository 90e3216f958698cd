#pragma once
// What the admin pages' tests do to a row as a person would, and how they compare values.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "kestrio/json.h"

namespace kestrio {

// Replaces a field's text the way typing does.
inline void adminPageType(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(field, text);
  }
}

// The same JSON kind: text, integer or decimal (a parsed literal may be unsigned).
inline bool adminPageSameKind(const Json& a, const Json& b) {
  return a.is_string() == b.is_string() && a.is_number_integer() == b.is_number_integer() &&
         a.is_number_float() == b.is_number_float() && a.is_array() == b.is_array();
}

}  // namespace kestrio
