#pragma once
// The four card fields of a guest card form (number, expiry, security code, cardholder
// name), each with its caption and its message line, checked on the device and handed
// back cleaned up. The guest card dialog and the tip page arrange them their own way.
#include <QString>
#include <QWidget>
#include <map>

class QLabel;
class QLineEdit;

namespace kestrio {

// card_number and expiration without their blanks and "/", cvv and card_holder_name trimmed.
using CardFormResult = std::map<QString, QString>;

class CardFieldsWidget : public QWidget {
  Q_OBJECT
 public:
  enum class Arrangement {
    numberFirst,  // number; expiry and code side by side; name
    nameFirst,    // name; number; expiry and code side by side
  };
  struct Options {
    Arrangement arrangement = Arrangement::numberFirst;
    bool capitaliseName = false;                       // words capitalised as they are typed
    QString invalidMonth = QStringLiteral("Invalid");  // the expiry's message for a month outside 1 to 12
  };
  // `look` gives the palette for the fields' icons (the widget is styled after it is built).
  CardFieldsWidget(Options options, const QWidget* look, QWidget* parent = nullptr);

  QLineEdit* numberField() const { return number_; }
  QLineEdit* expiryField() const { return expiry_; }
  QLineEdit* cvvField() const { return cvv_; }
  QLineEdit* nameField() const { return name_; }
  // The message under a field, empty while it is accepted.
  QString messageOf(const QLineEdit* field) const;
  // Checks every field and shows each one's message; true when all are accepted.
  bool check();
  // Long enough to try: 13 digits or more, a whole expiry and a code of 3 or more.
  bool complete() const;
  CardFormResult values() const;

 private:
  QWidget* labelled(const QString& label, QLineEdit* edit, QLabel* message);
  Options options_;
  QLineEdit* number_ = nullptr;
  QLineEdit* expiry_ = nullptr;
  QLineEdit* cvv_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* numberMsg_ = nullptr;
  QLabel* expiryMsg_ = nullptr;
  QLabel* cvvMsg_ = nullptr;
  QLabel* nameMsg_ = nullptr;
};

}  // namespace kestrio
