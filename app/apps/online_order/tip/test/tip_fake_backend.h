#pragma once
// The tip page's backend for the page tests and screenshots: each procedure and function
// answered from a table (a missing answer fails the call, as a network error does), every
// call kept, and answers that wait while their procedure is held.
#include <QCoro/QCoroTimer>
#include <QSet>
#include <map>
#include <vector>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"

namespace kestrio::testing {

class TipFakeBackend final : public GuestPaymentBackend {
 public:
  std::map<QString, Json> rpcReplies;
  std::map<QString, Reply> functionReplies;
  std::map<QString, QString> failures;  // by name: the failure's text
  QSet<QString> held;
  std::vector<std::pair<QString, Json>> calls;

  QCoro::Task<Json> rpc(QString function, Json args) override {
    calls.emplace_back(function, args);
    while (held.contains(function)) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    auto failure = failures.find(function);
    if (failure != failures.end()) throw std::runtime_error(failure->second.toStdString());
    auto it = rpcReplies.find(function);
    if (it == rpcReplies.end()) throw std::runtime_error("network unreachable");
    Json answer = it->second;  // a co_return of the stored lvalue would move it out
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    calls.emplace_back(function, body);
    auto failure = failures.find(function);
    if (failure != failures.end()) throw std::runtime_error(failure->second.toStdString());
    auto it = functionReplies.find(function);
    if (it == functionReplies.end()) throw std::runtime_error("http 500: boom");
    Reply answer = it->second;
    co_return answer;
  }
  std::vector<Json> bodiesOf(const QString& function) const {
    std::vector<Json> out;
    for (const auto& [name, body] : calls)
      if (name == function) out.push_back(body);
    return out;
  }
};

}  // namespace kestrio::testing
