#pragma once
// The module's Form client → the program's messenger → the bridge's Form group → the
// simulated terminal's screen and customer: what the Form group's end-to-end tests
// run on.
#include <gtest/gtest.h>

#include "app/poslink2/channels/poslink_form_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/form/poslink_plugin_form.h"
#include "host/terminal_library/library_classes.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink::testing {

class FormClientFixture : public ::testing::Test {
 protected:
  void SetUp() override { POSLinkForm::POSLinkFormApi::SetUpChannels(messenger, &formHost); }
  // The handshake: the session's terminal over a TCP setting.
  void openTerminal() {
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }

  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkForm::POSLinkPluginForm formHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkFormApi form{messenger};
};

}  // namespace kestrio::poslink::testing
