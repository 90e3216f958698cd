#pragma once
// A terminal session over the simulated terminal with the Device, Payload and PED
// plugins, for those groups' tests: a handshake and one call of an operation awaited.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/terminal_bridge/device/poslink_plugin_device.h"
#include "host/terminal_bridge/payload/poslink_plugin_payload.h"
#include "host/terminal_bridge/ped/poslink_plugin_ped.h"
#include "host/terminal_bridge/test/plugin_fixture.h"

namespace kestrio::host::testing {

class DeviceGroupsFixture : public ::testing::Test {
 public:
  void openTerminal() { openSimulatedTerminal(session); }
  // Runs one operation of `plugin` and waits for its one reply; a missing reply or
  // an error reply fails the test.
  template <typename Plugin, typename Request, typename Response>
  Response run(Plugin& plugin, void (Plugin::*operation)(const Request&, std::function<void(ErrorOr<Response>)>),
               const Request& request) {
    const std::optional<ErrorOr<Response>> reply = runOperation(plugin, operation, request);
    if (!reply) return {};
    EXPECT_FALSE(reply->hasError());
    if (reply->hasError()) return {};
    return reply->value();
  }
  // The one recorded call's request puts, as values in order.
  std::vector<terminal::PropertyValue> putsOfLastCall() const {
    std::vector<terminal::PropertyValue> values;
    const auto calls = library.groupCalls();
    if (calls.empty() || !calls.back().request) return values;
    for (const auto& put : calls.back().request->puts()) values.push_back(put.value);
    return values;
  }

  terminal::SimulatedTerminalLibrary library;
  TerminalSession session{library};
  POSLinkDevice::POSLinkPluginDevice device{session};
  POSLinkPayload::POSLinkPluginPayload payload{session};
  POSLinkPed::POSLinkPluginPed ped{session};
};

}  // namespace kestrio::host::testing
