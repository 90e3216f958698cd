#pragma once
// Small helpers of the widget tests: run the event loop until something holds, a tap
// delivered by the running loop with the answer of the task waiting on it, and a
// scripted one-time-code backend.
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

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

// A tap delivered by the running event loop, as the program receives a finger's: what the
// tapped control leaves for later (a dialog's own deletion, a queued resumption) then runs
// in the order the program runs it.
// At `at` in the widget, its centre when none is given.
inline void tapInLoop(QWidget* w, std::optional<QPoint> at = std::nullopt) {
  QTimer::singleShot(0, w, [w, at] { QTest::mouseClick(w, Qt::LeftButton, {}, at.value_or(w->rect().center())); });
}

// The answer of an asking task (a dialog helper's), kept once it has come; a lost
// answer shows as one that is never given.
template <typename T>
class Answer {
 public:
  explicit Answer(QCoro::Task<T> task) : run_(keep(std::move(task), value_)) {}
  bool given(int ms = 3000) const {
    return waitUntil([this] { return value_->has_value(); }, ms);
  }
  const T& value() const { return **value_; }

 private:
  static QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into) {
    T answer = co_await std::move(task);
    into->emplace(std::move(answer));
  }
  std::shared_ptr<std::optional<T>> value_ = std::make_shared<std::optional<T>>();
  QCoro::Task<> run_;
};

// A task that answers nothing, as one that answers true once it has ended.
inline QCoro::Task<bool> ended(QCoro::Task<> task) {
  co_await std::move(task);
  co_return true;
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
