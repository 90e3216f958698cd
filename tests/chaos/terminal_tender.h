#pragma once
// The crash-safety round of card payments: a terminal's approval recorded the way the
// store records it (kept in the station's box, then written to its ticket), so a station
// killed between the approval and the ticket edit shows whether the payment reaches its
// ticket once after the restart.
#include <QCoro/QCoroTask>
#include <functional>
#include <string>

namespace kestrio {
class OrderSession;
}

namespace kestrio::chaos {

// `approved` runs once the terminal has answered, before anything is written.
QCoro::Task<> recordTerminalApproval(OrderSession& orders, std::string orderId, std::string payId, int idx,
                                     std::function<void()> approved);

// What the store does as it opens again after the stop: the payments kept in the box go
// onto their tickets. Returns how many were written now.
QCoro::Task<int> flushKeptPayments(OrderSession& orders);

}  // namespace kestrio::chaos
