// The terminal message codec: a 21-field request with nested records encoded and
// decoded, and one whole channel call from the module's client through the
// program's messenger and bridge to the simulated terminal.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_set_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "poslink/sample_messages.h"

namespace {

using namespace POSLinkSample;
using kestrio::codec::Value;

// Fills plain strings, a number, a flag, enum values, a nested record and lists, so that one
// message takes the codec through its different kinds of value. The lodging record holds a list of
// records itself, which gives nesting two levels deep.
SampleRequest fullRequest() {
  SampleRequest r;
  r.transType = SampleEntryMode::Chip;
  r.amount = SampleAmount("1000", "150", "0");
  r.lodging = SampleLodging("12", std::vector<std::optional<SampleRoomRate>>{SampleRoomRate("2", "90.00", "9.00"),
                                                                             SampleRoomRate("1", "95.00", "9.50")});
  r.origRefNum = "000123";
  r.ecrRefNum = "42";
  r.invoiceNumber = "INV-42";
  r.clerkId = "7";
  r.guestCount = 4;
  r.forcedPrint = true;
  r.extraFields = std::vector<std::optional<std::string>>{"a", "b"};
  r.rates = std::vector<std::optional<SampleRoomRate>>{SampleRoomRate("1", "1.00", "0.10")};
  r.continuousScreen = SampleEntryMode::Contactless;
  return r;
}

void BM_EncodeRequest(benchmark::State& state) {
  // Built once, outside the loop, so that only the encoding is timed.
  const Value request(std::make_shared<SampleRequest>(fullRequest()));
  const auto& codec = POSLinkSampleApiCodecSerializer::instance();
  for (auto _ : state) benchmark::DoNotOptimize(codec.encodeMessage(request));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeRequest);

void BM_DecodeRequest(benchmark::State& state) {
  const auto& codec = POSLinkSampleApiCodecSerializer::instance();
  // The input comes from the same codec's encoder, so decoding handles exactly the message that
  // BM_EncodeRequest writes.
  const kestrio::codec::Bytes bytes = codec.encodeMessage(Value(std::make_shared<SampleRequest>(fullRequest())));
  for (auto _ : state) benchmark::DoNotOptimize(codec.decodeMessage(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeRequest);

// Each object uses the ones declared before it: the session the library, the host the session, the
// client the messenger. They are destroyed in reverse, so none outlives what it refers to.
void BM_SetChannelRoundTrip(benchmark::State& state) {
  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session(library);
  POSLinkSet::POSLinkPluginSet host(session);
  kestrio::host::HostMessenger messenger;
  // Registers the host's handlers on the messenger; this has to happen before the client's first
  // call, which goes through the same messenger.
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &host);
  kestrio::poslink::POSLinkSetApi client(messenger);
  for (auto _ : state) {
    // Waits for the reply before the next call, so calls never overlap. Building the setting
    // object is part of the measured time.
    auto done = QCoro::waitFor(client.setTCPSetting(POSLinkSet::TCPSetting(60000, "10.0.0.5", "10009")));
    if (!done.ok()) state.SkipWithError("setTCPSetting failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetChannelRoundTrip);

}  // namespace
