/*
 * Builds a request for each payment operation and passes it to one shared step, which drops it and
 * completes with the kUnavailable error. No state is kept between calls, and callers get the
 * failure as a normal result once they await the task.
 */
#include "app/apps/ecr/codepay_service.h"

#include "app/apps/ecr/codepay_constants.h"

namespace kestrio {

using namespace codepay;

QCoro::Task<EcrTransactionResult> CodePayService::processSale() {
  // The fields are filled by position: topic, transaction type, earlier order number, pay
  // scenario. A sale has no earlier transaction, so the third stays empty.
  Request request{kTopicOrder, trans_type::sale, {}, kPayScenarioSwipeCard};
  co_return co_await _processTransaction(std::move(request));
}
QCoro::Task<EcrTransactionResult> CodePayService::processAuth() {
  Request request{kTopicOrder, trans_type::auth, {}, kPayScenarioSwipeCard};
  co_return co_await _processTransaction(std::move(request));
}
QCoro::Task<EcrTransactionResult> CodePayService::processRefund(std::string orig) {
  Request request{kTopicOrder, trans_type::refund, std::move(orig), kPayScenarioSwipeCard};
  co_return co_await _processTransaction(std::move(request));
}
QCoro::Task<EcrTransactionResult> CodePayService::processVoid(std::string orig) {
  Request request{kTopicOrder, trans_type::voidSale, std::move(orig), kPayScenarioSwipeCard};
  co_return co_await _processTransaction(std::move(request));
}
QCoro::Task<EcrTransactionResult> CodePayService::processAdjust(std::string orig) {
  // Has its own topic and no pay scenario, but names the earlier transaction whose tip changes.
  Request request{kTopicTipAdjustment, trans_type::tipAdjustment, std::move(orig), {}};
  co_return co_await _processTransaction(std::move(request));
}
QCoro::Task<EcrTransactionResult> CodePayService::processBatch() {
  Request request{kTopicBatchClose, trans_type::batchClose, {}, {}};
  co_return co_await _processTransaction(std::move(request));
}

QCoro::Task<EcrTransactionResult> CodePayService::_processTransaction(Request) {
  co_return EcrTransactionResult::error(kUnavailable);
}

}  // namespace kestrio
