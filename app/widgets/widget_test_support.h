#pragma once
// Small helpers of the widget tests: run the event loop until something holds, and a
// scripted one-time-code backend.
#include <QDeadlineTimer>
#include <QTest>
#include <deque>

#include "app/services/otp/one_time_code_client.h"

namespace kestrio::testing {

template <typename Pred>
bool waitUntil(Pred pred, int ms = 3000) {
  QDeadlineTimer deadline(ms);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

class ScriptedOtpClient : public OneTimeCodeClient {
 public:
  std::optional<OtpAccount> account = OtpAccount{"cashier@example.com", ""};
  std::deque<OtpReply> replies;  // answered in order; empty: success
  QStringList calls;             // "email:<to>", "sms:<to>", "verify-email:<to>:<code>", ...

  std::optional<OtpAccount> signedInAccount() const override { return account; }
  QCoro::Task<OtpReply> sendEmailCode(QString email) override { co_return next("email:" + email); }
  QCoro::Task<OtpReply> sendSmsCode(QString phone) override { co_return next("sms:" + phone); }
  QCoro::Task<OtpReply> verifyEmailCode(QString email, QString code) override {
    co_return next("verify-email:" + email + ":" + code);
  }
  QCoro::Task<OtpReply> verifySmsCode(QString phone, QString code) override {
    co_return next("verify-sms:" + phone + ":" + code);
  }

 private:
  OtpReply next(const QString& call) {
    calls << call;
    if (replies.empty()) return {};
    OtpReply r = replies.front();
    replies.pop_front();
    return r;
  }
};

}  // namespace kestrio::testing
