#pragma once
// Small pieces the keypad's lists and headers share.
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

namespace kestrio::ecr_parts {

inline const QColor kTipPurple(0x9C, 0x27, 0xB0);

// A whole-row button that holds its own layout of labels.
QPushButton* rowTile(QWidget* parent, const char* objectName);
// "#12" in a round badge.
QLabel* seqBadge(int dailySeq, const QColor& fill, const QColor& text, QWidget* parent);
QLabel* chip(const QString& text, QWidget* parent);
QLabel* colorChip(const QString& text, const QColor& fg, const QColor& bg, QWidget* parent);
QLabel* caption(const QString& text, QWidget* parent);
// A scrolling list of `count` rows, made by `row` on the list's own widget, with a
// 1-pixel divider between rows.
QWidget* dividedList(QWidget* parent, const char* objectName, std::size_t count,
                     const std::function<QWidget*(std::size_t index, QWidget* inner)>& row);
QLabel* glyphLabel(const QString& glyph, int size, const QColor& color, QWidget* parent);

}  // namespace kestrio::ecr_parts
