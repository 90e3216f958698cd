/*
 * Builds one modal frame from three stacked rows: a header with an optional spinner or glyph, a
 * body column and a right-aligned button row. Callers fill the body and the buttons after
 * construction. Text added through the frame's own methods is also copied into a list, so a caller
 * can read what the dialog says without walking its labels. A button ends the dialog through
 * done() with its own code, which still works although reject() does nothing.
 */
#include "app/apps/ecr/ecr_register_dialogs.h"

#include "app/apps/ecr/ecr_payment_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
QLabel* ecrTag(const QString& text, const QColor& color, QWidget* parent) {
  auto* tag = new QLabel(text, parent);
  tag->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:4px;padding:1px 6px;"
                                    "font-size:11px;font-weight:700;}")
                         .arg(ui::css(color), ui::css(ui::withAlpha(color, 0.15))));
  return tag;
}

EcrRegisterDialog::EcrRegisterDialog(const QString& glyph, const QColor& color, const QString& title, QWidget* parent,
                                     bool spinner)
    : QDialog(parent) {
  setModal(true);
  setWindowTitle(title);
  setMinimumWidth(380);
  if (parent) ui::applyStyle(this, ui::paletteOf(parent));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  if (spinner) {
    head->addWidget(ecrSpinner(this));
  } else if (!glyph.isEmpty()) {
    auto* icon = new QLabel(this);
    icon->setPixmap(tintedGlyph(glyph, 22, color, devicePixelRatioF()));
    head->addWidget(icon);
  }
  title_ = new QLabel(title, this);
  ui::setRole(title_, "title");
  // An invalid colour leaves the title in its role's colour, and a spinner title stays neutral
  // whatever colour is passed.
  if (!spinner && color.isValid()) title_->setStyleSheet(QStringLiteral("color:%1;").arg(ui::css(color)));
  head->addWidget(title_, 1);
  col->addLayout(head);
  body_ = new QVBoxLayout;
  body_->setSpacing(6);
  col->addLayout(body_);
  actions_ = new QHBoxLayout;
  actions_->addStretch(1);
  col->addLayout(actions_);
}

QString EcrRegisterDialog::titleText() const { return title_->text(); }

QLabel* EcrRegisterDialog::addText(const QString& text, const char* role) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  // Plain text keeps a message holding markup characters from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  body_->addWidget(label);
  lines_ << text;
  return label;
}

void EcrRegisterDialog::addWidget(QWidget* widget) {
  body_->addWidget(widget);
  // The texts are copied now, so a later setText on a label does not reach lines(). findChildren
  // leaves out the widget itself, hence the separate check below for a bare label.
  for (QLabel* label : widget->findChildren<QLabel*>()) lines_ << label->text();
  if (auto* own = qobject_cast<QLabel*>(widget)) lines_ << own->text();
}

QPushButton* EcrRegisterDialog::addAction(const QString& text, int code, const char* role) {
  auto* button = new QPushButton(text, this);
  if (role) ui::setRole(button, role);
  actions_->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, code] {
    // done() hides the dialog, so a further click that arrives while it closes is ignored and the
    // first code stands.
    if (isVisible()) done(code);
  });
  return button;
}

QPushButton* EcrRegisterDialog::action(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace kestrio
