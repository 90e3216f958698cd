#include "app/poslink2/console/send_command_view.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/toast_util.h"

namespace kestrio::poslink {
namespace {

constexpr int kLongPressMs = 500;

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color:black;font-size:14px;font-weight:500;"));
  return label;
}

}  // namespace

const std::vector<SendCommandView::Token>& SendCommandView::tokens() {
  static const std::vector<Token> list = {
      {"STX", "[02]"}, {"ETX", "[03]"}, {"FS", "[1c]"}, {"US", "[1f]"}, {"GS", "[1d]"}};
  return list;
}

SendCommandView::SendCommandView(AndroidViewModel* model, QWidget* parent)
    : QWidget(parent), _viewModel(model), longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("sendCommandView"));
  QVBoxLayout* col = scrollingColumn(this);
  QWidget* body = col->parentWidget();

  col->addWidget(heading(QStringLiteral("Request:"), body));
  _requestController = new QLineEdit(body);
  _requestController->setObjectName(QStringLiteral("rawRequest"));
  _requestController->setStyleSheet(
      QStringLiteral("QLineEdit{color:#2196F3;font-size:14px;border:none;border-bottom:1px solid #BDBDBD;}"));
  col->addWidget(_requestController);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(5);
  for (const Token& token : tokens()) {
    const QString label = QString::fromLatin1(token.label);
    auto* b = blueButton(label, QStringLiteral("token") + label, body);
    const QString text = QString::fromLatin1(token.text);
    connect(b, &QPushButton::clicked, this, [this, text] { appendToken(text); });
    buttons->addWidget(b, 1);
  }
  col->addLayout(buttons);
  auto* note = new QLabel(
      QStringLiteral("Note: Instead of inputting a specific value, you can use [00]-[ff] to substitute any character. "
                     "For instance, use [02] to represent STX and [41] to represent A."),
      body);
  note->setObjectName(QStringLiteral("rawNote"));
  note->setWordWrap(true);
  col->addWidget(note);
  col->addWidget(heading(QStringLiteral("Response:"), body));
  // A reply is one long run of tokens: it wraps anywhere.
  response_ = new QPlainTextEdit(body);
  response_->setObjectName(QStringLiteral("rawResponse"));
  response_->setReadOnly(true);
  response_->setWordWrapMode(QTextOption::WrapAnywhere);
  response_->setFrameShape(QFrame::NoFrame);
  response_->setMinimumHeight(120);
  response_->setStyleSheet(QStringLiteral("QPlainTextEdit{color:#2196F3;font-size:14px;background:transparent;}"));
  response_->viewport()->installEventFilter(this);
  col->addWidget(response_, 1);

  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, &SendCommandView::copyResponse);
  if (!_viewModel) {
    setEnabled(false);
    return;
  }
  _requestController->setText(QString::fromStdString(_viewModel->rawCommand));
  connect(_requestController, &QLineEdit::textEdited, this,
          [this](const QString& text) { _viewModel->rawCommand = text.toStdString(); });
  connect(_viewModel, &AndroidViewModel::changed, this,
          [this] { response_->setPlainText(QString::fromStdString(_viewModel->rawResult)); });
  response_->setPlainText(QString::fromStdString(_viewModel->rawResult));
}

QPushButton* SendCommandView::tokenButton(const QString& label) const {
  return findChild<QPushButton*>(QStringLiteral("token") + label);
}

void SendCommandView::appendToken(const QString& token) {
  if (!_viewModel) return;
  _viewModel->rawCommand += token.toStdString();
  const QString text = QString::fromStdString(_viewModel->rawCommand);
  _requestController->setText(text);
  _requestController->setCursorPosition(static_cast<int>(text.size()));
}

void SendCommandView::copyResponse() {
  QApplication::clipboard()->setText(response_->toPlainText());
  ToastUtil::showToast(QStringLiteral("Copy to clipboard successful"));
}

bool SendCommandView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == response_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) longPress_->start();
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave) longPress_->stop();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrio::poslink
