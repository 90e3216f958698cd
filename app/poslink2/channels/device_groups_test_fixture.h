#pragma once
// For the end-to-end tests of the Device, Payload and PED groups: the module's three
// clients over the program's messenger and bridge to the simulated terminal, as the
// terminal test console reaches them.
#include <gtest/gtest.h>

#include "app/poslink2/channels/poslink_small_apis.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/device/poslink_plugin_device.h"
#include "host/terminal_bridge/payload/poslink_plugin_payload.h"
#include "host/terminal_bridge/ped/poslink_plugin_ped.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink::testing {

class DeviceGroupsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &deviceHost);
    POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &payloadHost);
    POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &pedHost);
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }

  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkDevice::POSLinkPluginDevice deviceHost{session};
  POSLinkPayload::POSLinkPluginPayload payloadHost{session};
  POSLinkPed::POSLinkPluginPed pedHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  poslink::POSLinkDeviceApi device{messenger};
  poslink::POSLinkPayloadApi payload{messenger};
  poslink::POSLinkPedApi ped{messenger};
};

}  // namespace kestrio::poslink::testing
