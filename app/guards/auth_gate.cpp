#include "app/guards/auth_gate.h"

#include <QVBoxLayout>

#include "app/guards/auth_session_source.h"

namespace kestrio {

AuthGate::AuthGate(AuthSessionSource* auth, Builder signInPage, Builder child, QWidget* parent)
    : QWidget(parent), auth_(auth), signInPage_(std::move(signInPage)), child_builder_(std::move(child)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (auth_) connect(auth_, &AuthSessionSource::authStateChanged, this, &AuthGate::refresh);
  refresh();
}

void AuthGate::refresh() {
  const bool signedIn = auth_ && auth_->hasSession();
  // Token refreshes and user updates keep the screen as it is.
  if (decided_ && signedIn == signedIn_) return;
  decided_ = true;
  signedIn_ = signedIn;
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = signedIn ? child_builder_() : signInPage_();
  child_ = signedIn ? content_ : nullptr;
  layout()->addWidget(content_);
  content_->show();
}

}  // namespace kestrio
