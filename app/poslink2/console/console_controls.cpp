#include "app/poslink2/console/console_controls.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/poslink2/channels/channel_result.h"
#include "app/poslink2/console/l10n.h"

namespace kestrio::poslink {
namespace {

constexpr int kMenuDrop = 30;

}  // namespace

DropDownRow::DropDownRow(const QString& objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(48);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  label_->setStyleSheet(QStringLiteral("font-weight:bold;"));
  value_ = new QLabel(this);
  value_->setObjectName(objectName + QStringLiteral("Value"));
  row->addWidget(label_);
  row->addStretch(1);
  row->addWidget(value_);
  row->addWidget(new QLabel(QStringLiteral("▼"), this));
}

void DropDownRow::setLabel(const QString& label) { label_->setText(label); }
void DropDownRow::setValue(const QString& value) { value_->setText(value); }
QString DropDownRow::label() const { return label_->text(); }
QString DropDownRow::value() const { return value_->text(); }

void DropDownRow::open() {
  if (menu_) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(objectName() + QStringLiteral("Menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 24px;}"));
  for (int i = 0; i < choices_.size(); ++i) {
    QAction* action = menu->addAction(choices_[i]);
    connect(action, &QAction::triggered, this, [this, i] { emit chosen(i); });
  }
  menu_ = menu;
  menu->popup(mapToGlobal(QPoint(0, kMenuDrop)));
}

void DropDownRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QWidget::mouseReleaseEvent(event);
}

LabelledField::LabelledField(const QString& objectName, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 6, 0, 6);
  col->setSpacing(2);
  label_ = new QLabel(this);
  label_->setStyleSheet(QStringLiteral("font-size:12px;"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(objectName);
  col->addWidget(label_);
  col->addWidget(edit_);
}

void LabelledField::setLabel(const QString& label) { label_->setText(label); }
QString LabelledField::label() const { return label_->text(); }

QPushButton* blueButton(const QString& text, const QString& objectName, QWidget* parent, int width, int height) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  b->setStyleSheet(QStringLiteral("QPushButton{background:#2196F3;color:white;border:none;border-radius:4px;"
                                  "padding:0 8px;}QPushButton:disabled{background:#90CAF9;}"));
  if (width > 0) b->setFixedWidth(width);
  b->setFixedHeight(height > 0 ? height : 40);
  return b;
}

QVBoxLayout* scrollingColumn(QWidget* tab) {
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 8, 20, 8);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  return col;
}

void setIfDifferent(QLineEdit* edit, const QString& value) {
  if (edit->text() != value) edit->setText(value);
}

void onEdit(QLineEdit* edit, QObject* context, std::function<void(const QString&)> write) {
  QObject::connect(edit, &QLineEdit::textEdited, context, write);
  QObject::connect(edit, &QLineEdit::returnPressed, context, [edit, write] { write(edit->text()); });
}

void centreOnWindow(QWidget* dialog, const QWidget* parent) {
  dialog->adjustSize();
  if (!parent) return;
  const QWidget* window = parent->window();
  const QPoint centre = window->mapToGlobal(window->rect().center());
  dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QString errorText(const PlatformError& error) { return QString::fromStdString(error.message.value_or(error.code)); }

QDialog* showConsoleMessage(QWidget* parent, const QString& text, const QString& objectName,
                            const QString& button) {
  // A popup closes when tapped outside.
  auto* dialog = new QDialog(parent, Qt::Popup);
  dialog->setObjectName(objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(24, 20, 24, 12);
  auto* body = new QLabel(text, dialog);
  body->setObjectName(objectName + QStringLiteral("Text"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* confirm = new QPushButton(button.isEmpty() ? S::of(parent).confirm() : button, dialog);
  confirm->setObjectName(objectName + QStringLiteral("Confirm"));
  confirm->setFlat(true);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  row->addWidget(confirm);
  col->addLayout(row);
  dialog->setMinimumWidth(320);
  centreOnWindow(dialog, parent);
  dialog->open();
  return dialog;
}

}  // namespace kestrio::poslink
