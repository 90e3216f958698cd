#include "host/terminal_bridge/transaction/poslink_transaction_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkTransaction {

using kestrio::host::ChannelHandler;
using kestrio::host::recordCommandHandler;

const kestrio::codec::StandardCodec& POSLinkTransactionApi::GetCodec() {
  return POSLinkTransactionApiCodecSerializer::instance();
}

void POSLinkTransactionApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkTransactionApi* api) {
  const auto& codec = GetCodec();
  const auto set = [&](const char* method, ChannelHandler handler) {
    kestrio::host::setChannelHandler(messenger, "Transaction", method, codec, api ? std::move(handler) : ChannelHandler());
  };
  set("doCredit", recordCommandHandler(api, &POSLinkTransactionApi::doCredit));
  set("doEbt", recordCommandHandler(api, &POSLinkTransactionApi::doEbt));
  set("doDebit", recordCommandHandler(api, &POSLinkTransactionApi::doDebit));
  set("doCash", recordCommandHandler(api, &POSLinkTransactionApi::doCash));
  set("getCardInformation", recordCommandHandler(api, &POSLinkTransactionApi::getCardInformation));
  set("doQrPayment", recordCommandHandler(api, &POSLinkTransactionApi::doQrPayment));
  set("doLoyalty", recordCommandHandler(api, &POSLinkTransactionApi::doLoyalty));
  set("doGift", recordCommandHandler(api, &POSLinkTransactionApi::doGift));
}

}  // namespace POSLinkTransaction
