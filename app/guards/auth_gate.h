#pragma once
// The sign-in guard around a staff screen: the screen while a session exists, the
// sign-in page in its place otherwise. It decides from the current session only and
// switches at once on every sign-in state change; the guarded screen is built only
// while someone is signed in and dropped when the session ends.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kestrio {

class AuthSessionSource;

class AuthGate : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;

  // `auth` may be null (no backend client): then nobody is signed in.
  AuthGate(AuthSessionSource* auth, Builder signInPage, Builder child, QWidget* parent = nullptr);

  bool showsChild() const { return child_ != nullptr; }
  QWidget* content() const { return content_; }

 private:
  void refresh();

  QPointer<AuthSessionSource> auth_;
  Builder signInPage_;
  Builder child_builder_;
  QPointer<QWidget> content_;
  QPointer<QWidget> child_;
  bool decided_ = false;
  bool signedIn_ = false;
};

}  // namespace kestrio
