// The credit field tables: a request built from the default table (235 look-ups,
// each a scan of its 255 entries) and a response table filled from a reply with
// every field set.
#include <benchmark/benchmark.h>

#include "app/poslink2/field_tables/transaction_data.h"
#include "poslink/transaction_samples.h"

namespace {

using namespace kestrio::poslink;

void BM_FormDoCreditRequest(benchmark::State& state) {
  const Table table = TransactionReqData::doCreditData();
  for (auto _ : state) benchmark::DoNotOptimize(TransactionReqData::formDoCreditRequest(table));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormDoCreditRequest);

void BM_FillCreditResponse(benchmark::State& state) {
  Table table = TransactionRspData::doCreditData();
  const auto fill = TransactionRspData::parseRspTransactionDoCreditResponse(
      POSLinkTransaction::samples::sampleTransactionDoCreditResponse(1));
  for (auto _ : state) {
    if (fillResponseTable(table, fill)) state.SkipWithError("the fill failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillCreditResponse);

}  // namespace
