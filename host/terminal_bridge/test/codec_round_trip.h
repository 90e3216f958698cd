#pragma once
// Every class of a group across a channel of the program's messenger and back:
// every field set, every field present and empty, and every field absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/test/channel_test_support.h"

namespace kestrio::host::testing {

inline void expectEveryClassCrossesBothWays(const codec::StandardCodec& codec, const std::string& group,
                                            const std::vector<codec::RecordPtr>& set,
                                            const std::vector<codec::RecordPtr>& empty, std::size_t classes) {
  using codec::Bytes;
  using codec::List;
  using codec::Value;
  HostMessenger messenger;
  setChannelHandler(messenger, group, "echo", codec,
                    [](const Value& request, ChannelReply reply) { reply(SuccessReply(requestArgument(request))); });
  struct Form {
    const char* name;
    const std::vector<codec::RecordPtr>& records;
  };
  for (const Form& form : {Form{"set", set}, Form{"empty", empty}}) {
    ASSERT_EQ(form.records.size(), classes) << form.name;
    for (const codec::RecordPtr& record : form.records) {
      const Value sent(record);
      EXPECT_EQ(call(messenger, codec, group, "echo", Value(List{sent})), Value(List{sent}))
          << form.name << " " << record->className();
    }
  }
  // With every field absent: a field list of nulls, read back as absent.
  for (const codec::RecordPtr& record : set) {
    const Bytes bytes = codec.encodeMessage(Value(record));
    Bytes nulls{bytes[0], 12, bytes[2]};
    nulls.resize(3 + bytes[2], 0);
    const Value absent = codec.decodeMessage(nulls);
    EXPECT_EQ(call(messenger, codec, group, "echo", Value(List{absent})), Value(List{absent})) << record->className();
    EXPECT_FALSE(absent.as<codec::RecordPtr>()->equals(*record)) << record->className();
  }
}

}  // namespace kestrio::host::testing
