#pragma once
// The console's Send Command tab: one raw terminal command, with buttons for the
// protocol's control characters, and the raw reply. Sending is the console's action.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestrio::poslink {

class AndroidViewModel;

class SendCommandView : public QWidget {
  Q_OBJECT
 public:
  // The token buttons: label and what each appends.
  struct Token {
    const char* label;
    const char* text;
  };
  static const std::vector<Token>& tokens();

  explicit SendCommandView(AndroidViewModel* model, QWidget* parent = nullptr);

  // Appends a token at the end of the request, caret after it.
  void appendToken(const QString& token);
  // The response's long press: copy, then say so.
  void copyResponse();

  QLineEdit* requestField() const { return _requestController; }
  QPlainTextEdit* responseView() const { return response_; }
  QPushButton* tokenButton(const QString& label) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AndroidViewModel* _viewModel;
  QLineEdit* _requestController;
  QPlainTextEdit* response_;
  QTimer* longPress_;
};

}  // namespace kestrio::poslink
