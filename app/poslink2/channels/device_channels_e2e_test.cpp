// The module's Device, Payload and PED clients → the program's messenger → the
// bridge's groups → the simulated terminal, and back, as the terminal test
// console sends them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/device_groups_test_fixture.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkDevice;

class DeviceChannelsE2E : public testing::DeviceGroupsFixture {
 protected:
  DeviceMifareCardResponse card(DeviceM1CommandType command, const char* block, std::optional<std::string> value,
                                std::optional<std::string> update = std::nullopt) {
    const auto r = QCoro::waitFor(device.mifareCard(DeviceMifareCardRequest(
        command, block, "FFFFFFFFFFFF", DevicePasswordType::AType, std::move(value), std::move(update), "30")));
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : DeviceMifareCardResponse();
  }
};

TEST_F(DeviceChannelsE2E, AWrittenBlockReadsBackAndAValueBlockChanges) {
  EXPECT_EQ(card(DeviceM1CommandType::Write, "4", "0A0B0C0D").blockValue, "0A0B0C0D");
  const DeviceMifareCardResponse read = card(DeviceM1CommandType::Read, "4", std::nullopt);
  EXPECT_EQ(read, DeviceMifareCardResponse("000000", "OK", "0A0B0C0D"));
  card(DeviceM1CommandType::Write, "8", "500");
  EXPECT_EQ(card(DeviceM1CommandType::OperateWithIncreaseValue, "8", "250", "9").blockValue, "750");
  EXPECT_EQ(card(DeviceM1CommandType::Read, "9", std::nullopt).blockValue, "750");
}

TEST_F(DeviceChannelsE2E, ThePrinterPayloadCameraAndPinPadAnswer) {
  const auto printed = QCoro::waitFor(device.printer(DevicePrinterRequest("1", "Order 12\nPaid")));
  ASSERT_TRUE(printed.ok());
  EXPECT_EQ(printed.value(), DevicePrinterResponse("000000", "OK"));
  ASSERT_EQ(library.printed().size(), 1u);
  EXPECT_EQ(library.printed().front().printData, u"Order 12\nPaid");
  EXPECT_EQ(library.printed().front().printCopy, u"1");

  const auto echoed = QCoro::waitFor(payload.payload(POSLinkPayload::PayloadPayloadRequest("{\"a\":1}")));
  ASSERT_TRUE(echoed.ok());
  EXPECT_EQ(echoed.value().payload, "{\"a\":1}");

  const auto scanned = QCoro::waitFor(device.cameraScan(DeviceCameraScanRequest(DeviceReaderType::RearCamera, "30")));
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(scanned.value().barcodeType, DeviceBarcodeType::QrCode);
  const auto inserted = QCoro::waitFor(device.cardInsertDetection(DeviceCardInsertDetectionRequest()));
  ASSERT_TRUE(inserted.ok());
  EXPECT_EQ(inserted.value().cardInsertStatus, DeviceCardInsertStatus::NoCardInserted);

  const auto encrypted = QCoro::waitFor(ped.customDataEncryption(POSLinkPed::PedCustomDataEncryptionRequest(
      POSLinkPed::PedCustomDataEncryptionType::DesOrTdes, POSLinkPed::PedCustomDataWorkMode::DesOrTdesEcb, "1",
      "00112233", std::nullopt)));
  ASSERT_TRUE(encrypted.ok());
  EXPECT_EQ(encrypted.value().responseCode, "000000");
  EXPECT_FALSE(encrypted.value().encryptionResultData.value_or("").empty());
}

}  // namespace
}  // namespace kestrio::poslink
