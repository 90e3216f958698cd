#pragma once
// The one-time-code check both identity controls run (the exit-store dialog and the
// PIN pad's code mode): send a code to the signed-in account, count 30 s to the next
// resend, check the typed code. The owner builds and places the widgets; the flow keeps
// the state and shows it on them.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include "app/l10n/app_localizations.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace kestrio {

class OneTimeCodeClient;

// The widgets the flow drives, wherever their owner lays them out.
struct OtpCodeWidgets {
  QFrame* errorBox = nullptr;  // a failed send, in place of the send button
  QLabel* errorText = nullptr;
  QPushButton* retry = nullptr;
  QWidget* progress = nullptr;
  QPushButton* send = nullptr;
  QWidget* codeBox = nullptr;  // shown once a code is sent
  QLineEdit* code = nullptr;
  QLabel* codeError = nullptr;
  QLabel* cooldown = nullptr;
  QPushButton* resend = nullptr;
  QPushButton* verify = nullptr;
};

// The framed "⚠" line of a failed send; its text label goes to `text`.
QFrame* makeOtpErrorBox(QWidget* parent, QLabel*& text);
// The code's error line and the resend countdown under it, made in `box` and added to `column`.
void addOtpCodeNotes(QWidget* box, QVBoxLayout* column, OtpCodeWidgets& widgets);

class OtpCodeFlow : public QObject {
  Q_OBJECT
 public:
  OtpCodeFlow(OneTimeCodeClient* client, QObject* parent);

  void setWidgets(const OtpCodeWidgets& widgets) { ui_ = widgets; }
  // The language of its own lines and of the code client's failures; English unless the
  // owner knows the store's.
  void setTexts(l10n::AppLocalizations texts) { texts_ = texts; }
  const OtpCodeWidgets& widgets() const { return ui_; }

  bool busy() const { return busy_; }
  bool sent() const { return sent_; }
  QString error() const { return error_; }
  int cooldownSeconds() const { return cooldown_; }
  // Where the code goes, for the owner's line of text.
  QString target() const;

  QCoro::Task<> send();
  // True once the typed code is accepted; busy then stays set, for the owner to close or settle().
  QCoro::Task<bool> verify();
  void settle();

  // The owner refreshes after these.
  void clearError() { error_.clear(); }
  void forgetSent();  // back to nothing sent: no code, no countdown
  void stopCooldown();

  // Shows the state on the widgets; where the code error, "Resend" and "Verify" show is
  // the owner's, as they sit inside the code box or beside it.
  void present() const;

 signals:
  // The state moved; the owner refreshes, which calls present().
  void changed();

 private:
  OneTimeCodeClient* client_;
  OtpCodeWidgets ui_;
  l10n::AppLocalizations texts_;
  bool busy_ = false;
  bool sent_ = false;
  QString error_;
  int cooldown_ = 0;
  QTimer* cooldownTimer_;
};

}  // namespace kestrio
