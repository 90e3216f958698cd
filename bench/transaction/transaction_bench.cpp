// The Transaction messages: a credit request and response with every field set,
// encoded and decoded, and whole doCredit calls from the module's client through
// the program's messenger and bridge to the simulated terminal and back.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_transaction_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "poslink/transaction_samples.h"

namespace {

using namespace POSLinkTransaction;
using kestrio::codec::Value;

const auto& codec() { return POSLinkTransactionApiCodecSerializer::instance(); }

// The record is copied into its shared pointer once, before the loop, so only encodeMessage and
// the release of its result are timed.
template <typename R>
void encode(benchmark::State& state, const R& record) {
  const Value value(std::make_shared<R>(record));
  for (auto _ : state) benchmark::DoNotOptimize(codec().encodeMessage(value));
  // One message per iteration is counted as one item, which makes the library report messages per
  // second beside the time.
  state.SetItemsProcessed(state.iterations());
}

// The input bytes come from the same codec and are made once outside the loop. Each iteration
// builds a new value from them and destroys it again, so both costs are in the figure.
template <typename R>
void decode(benchmark::State& state, const R& record) {
  const kestrio::codec::Bytes bytes = codec().encodeMessage(Value(std::make_shared<R>(record)));
  for (auto _ : state) benchmark::DoNotOptimize(codec().decodeMessage(bytes));
  state.SetItemsProcessed(state.iterations());
}

void BM_EncodeCreditRequest(benchmark::State& s) { encode(s, samples::sampleTransactionDoCreditRequest(1)); }
void BM_DecodeCreditRequest(benchmark::State& s) { decode(s, samples::sampleTransactionDoCreditRequest(1)); }
void BM_EncodeCreditResponse(benchmark::State& s) { encode(s, samples::sampleTransactionDoCreditResponse(1)); }
void BM_DecodeCreditResponse(benchmark::State& s) { decode(s, samples::sampleTransactionDoCreditResponse(1)); }
BENCHMARK(BM_EncodeCreditRequest);
BENCHMARK(BM_DecodeCreditRequest);
BENCHMARK(BM_EncodeCreditResponse);
BENCHMARK(BM_DecodeCreditResponse);

// Calls per second: the items processed.
void BM_DoCreditRoundTrip(benchmark::State& state) {
  // The objects below hold on to one another by reference, so the order of declaration matters:
  // destruction runs backwards, from the client through the messenger, the host and the session to
  // the library.
  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session(library);
  const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
  session.setTerminal(session.posLinkSemi()->getTerminal(setting));
  POSLinkPluginTransaction host(session);
  kestrio::host::HostMessenger messenger;
  // The host is registered on the same messenger the client sends through. That shared messenger
  // is what joins the two ends without a second process.
  POSLinkTransactionApi::SetUpChannels(messenger, &host);
  kestrio::poslink::POSLinkTransactionApi client(messenger);
  // Unlike the codec benchmarks' samples, this request is sparse: two transaction types, an amount
  // and a reference number.
  TransactionDoCreditRequest sale;
  sale.transactionType = TransactionTransactionType::Sale;
  sale.originalTransactionType = TransactionTransactionType::NotSet;
  // The amount block has to be given a value before its field can be set through the arrow; the
  // trace block below follows the same order.
  sale.amountInformation = TransactionAmountRequest();
  sale.amountInformation->transactionAmount = "1000";
  sale.traceInformation = TransactionTraceRequest();
  sale.traceInformation->ecrReferenceNumber = "1";
  for (auto _ : state) {
    // waitFor blocks until the task has finished, so calls never overlap and one iteration is one
    // complete round trip.
    const auto reply = QCoro::waitFor(client.doCredit(sale));
    // ok() is tested first, so value() is read only from a successful reply. A call that fails or
    // returns another response code marks the run as an error instead of counting as a fast
    // result.
    if (!reply.ok() || reply.value().responseCode != "000000") state.SkipWithError("doCredit was not approved");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoCreditRoundTrip);

}  // namespace
