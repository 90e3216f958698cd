/*
 * Records each code request and answers it at once from fields the test sets, so no backend is
 * needed. TestRoutes starts at "/sign-in", which lets a test see a move to "/landing". The helpers
 * drive the page through its children's object names.
 */
#pragma once
// Test seams of the sign-in page: a scripted code service and a router with the
// locations the page leads to.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "app/pages/auth/otp_sign_in.h"
#include "app/router/router.h"

namespace kestrio::testing {

struct OtpCall {
  QString what;  // "sms", "email" or "verify:<type>"
  QString who;
  QString code;
};

class ScriptedOtp final : public OtpSignIn {
 public:
  std::vector<OtpCall> calls;
  OtpOutcome next = OtpOutcome::accepted;
  QString refusal = QStringLiteral("Token has expired or is invalid");

  QCoro::Task<OtpResult> requestSmsCode(QString phone) override { co_return answer({"sms", phone, {}}); }
  QCoro::Task<OtpResult> requestEmailCode(QString email) override { co_return answer({"email", email, {}}); }
  QCoro::Task<OtpResult> verifyCode(QString type, QString who, QString code) override {
    co_return answer({"verify:" + type, who, code});
  }

 private:
  // Logs the call before choosing the result, so refused and failed calls are recorded too.
  // Refused carries the refusal text; other failures carry "network".
  OtpResult answer(OtpCall call) {
    calls.push_back(std::move(call));
    if (next == OtpOutcome::accepted) return OtpResult::success(next, OtpAccepted{});
    return OtpResult::failure(next, next == OtpOutcome::refused ? refusal.toStdString() : "network");
  }
};

// "/sign-in" and "/landing" as plain labels; the page under test is built by hand.
struct TestRoutes {
  RouterOutlet outlet;
  // Declared after outlet so that it is destroyed first, while the attached outlet still exists.
  std::unique_ptr<Router> router;
  TestRoutes() {
    auto label = [](const char* name) {
      // Captures the pointer, not the text: name must outlive the router, as string literals do.
      return [name](const RouteMatch&, RouteContext&) -> QWidget* {
        auto* page = new QLabel(QString::fromLatin1(name));
        page->setObjectName(QString::fromLatin1(name));
        return page;
      };
    };
    router = std::make_unique<Router>(
        std::vector<ShellDef>{},
        std::vector<RouteDef>{route("/sign-in", label("sign-in")), route("/landing", label("landing"))});
    router->attach(&outlet);
    router->go(QStringLiteral("/sign-in"));
  }
};

inline void settle() {
  // Several rounds, because handling one event can queue another; it does not wait for timers
  // still running.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

template <typename T>
T* child(QWidget* page, const char* name) {
  T* found = page->findChild<T*>(QString::fromLatin1(name));
  if (!found) throw std::logic_error(std::string("no child ") + name);
  return found;
}

inline void click(QWidget* page, const char* button) {
  child<QPushButton>(page, button)->click();
  settle();
}

// Replaces the whole text; setText emits textChanged but not textEdited, and no events are run
// here.
inline void type(QWidget* page, const char* field, const QString& text) {
  child<QLineEdit>(page, field)->setText(text);
}

}  // namespace kestrio::testing
