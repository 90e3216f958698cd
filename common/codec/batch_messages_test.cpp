// The Batch group's records as bytes: the type table, nested records as plain
// lists, tagged list items, and enumeration indexes and short lists that fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/codec/message_test_support.h"
#include "poslink/batch_messages.h"

namespace POSLinkBatch {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;

const auto& codec() { return POSLinkBatchApiCodecSerializer::instance(); }

using kestrio::codec::testing::nulls;
using kestrio::codec::testing::row;
using kestrio::codec::testing::tagged;

// Each row pairs a class with its type byte and its number of fields. The bytes run without a gap
// from 128 to 149 for the 22 classes, so a class inserted in the middle would shift the byte of
// each one after it and change what the other end reads.
TEST(BatchMessages, EveryClassHasItsTypeByteAndFieldCount) {
  const std::vector<kestrio::codec::testing::ClassRow> rows = {
      row<BatchAdditionalResponseData>("BatchAdditionalResponseData", 128, 25),
      row<BatchBatchClearRequest>("BatchBatchClearRequest", 129, 1),
      row<BatchBatchClearResponse>("BatchBatchClearResponse", 130, 3),
      row<BatchBatchCloseRequest>("BatchBatchCloseRequest", 131, 2),
      row<BatchBatchCloseResponse>("BatchBatchCloseResponse", 132, 22),
      row<BatchDeleteSafFileRequest>("BatchDeleteSafFileRequest", 133, 1),
      row<BatchDeleteSafFileResponse>("BatchDeleteSafFileResponse", 134, 4),
      row<BatchDeleteTransactionRequest>("BatchDeleteTransactionRequest", 135, 8),
      row<BatchDeleteTransactionResponse>("BatchDeleteTransactionResponse", 136, 3),
      row<BatchForceBatchCloseRequest>("BatchForceBatchCloseRequest", 137, 1),
      row<BatchForceBatchCloseResponse>("BatchForceBatchCloseResponse", 138, 13),
      row<BatchHostInformationResponse>("BatchHostInformationResponse", 139, 20),
      row<BatchMerchantTotal>("BatchMerchantTotal", 140, 13),
      row<BatchMultiMerchant>("BatchMultiMerchant", 141, 2),
      row<BatchSafUploadRequest>("BatchSafUploadRequest", 142, 1),
      row<BatchSafUploadResponse>("BatchSafUploadResponse", 143, 10),
      row<BatchTipAmount>("BatchTipAmount", 144, 6),
      row<BatchTipCount>("BatchTipCount", 145, 6),
      row<BatchTorResponse>("BatchTorResponse", 146, 15),
      row<BatchTotalAmount>("BatchTotalAmount", 147, 7),
      row<BatchTotalCount>("BatchTotalCount", 148, 7),
      row<BatchTotalTax>("BatchTotalTax", 149, 8),
  };
  kestrio::codec::testing::expectTypeTable(codec(), rows);
}

TEST(BatchMessages, TheCloseRequestNestsItsMerchantAsAPlainList) {
  BatchBatchCloseRequest request;
  // Unset fields still take their place as nulls. The list keeps its length of two, which lets the
  // decoder go by position alone.
  EXPECT_EQ(request.encode(), nulls(2));
  request.timeStamp = "2026-12-17T08:00:00";
  EXPECT_EQ(request.encode(), (List{Value("2026-12-17T08:00:00"), Value()}));
  request.multiMerchant = BatchMultiMerchant();
  request.multiMerchant->multiMerchantId = "7";
  // The nested merchant has no type byte of its own. Its list [7, null] sits directly in position
  // 1, and the decoder knows the class from that position.
  EXPECT_EQ(request.encode()[1], Value(List{Value("7"), Value()}));
  EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(tagged(request))), tagged(request));

  BatchTorResponse tor;
  tor.recordType = BatchTorRecordType::ReversalRecord;
  // ReversalRecord travels as its index, 1. Position 14 is the last of the class's fifteen fields,
  // so reading it also shows that the trailing unset fields are written.
  EXPECT_EQ(tor.encode()[0], Value(std::int64_t{1}));
  EXPECT_EQ(tor.encode()[14], Value());
}

// Two levels of lists are covered here: merchants inside the response and taxes inside each
// merchant. The same merchant is put in twice, so the second copy can only be read correctly if
// the first one, taxes included, was consumed to its exact end.
TEST(BatchMessages, MerchantTotalsAndTheirTaxesTravelTagged) {
  BatchMerchantTotal merchant;
  merchant.mid = "M1";
  BatchTotalTax tax;
  tax.taxType = BatchTaxType::ReducedStateTax;
  merchant.totalTaxes = std::vector<std::optional<BatchTotalTax>>{tax};
  BatchBatchCloseResponse response;
  response.merchantTotals = std::vector<std::optional<BatchMerchantTotal>>{merchant, merchant};
  // The encoded list is kept in a named variable because items and first below are references into
  // it.
  const List fields = response.encode();
  // Position 21 is the last of the close response's 22 fields.
  const List& items = fields[21].as<List>();
  ASSERT_EQ(items.size(), 2u);
  const auto& first = items[0].as<kestrio::codec::RecordPtr>();
  EXPECT_STREQ(first->className(), "BatchMerchantTotal");
  const Bytes bytes = codec().encodeMessage(tagged(response));
  const Value back = codec().decodeMessage(bytes);
  EXPECT_EQ(back, tagged(response));
  const auto& decoded = back.record<BatchBatchCloseResponse>();
  // The response's list, its second element and that element's own tax list are all optional. Each
  // is checked before the next line reaches through them.
  ASSERT_TRUE(decoded.merchantTotals && decoded.merchantTotals->at(1) && decoded.merchantTotals->at(1)->totalTaxes);
  EXPECT_EQ(decoded.merchantTotals->at(1)->totalTaxes->at(0)->taxType, BatchTaxType::ReducedStateTax);
  // Enumerations travel as indexes, so these numbers are part of the wire form. Reordering the
  // values would change the meaning of messages without any decoding error.
  EXPECT_EQ(static_cast<int>(BatchTaxType::ReducedStateTax), 14);
  EXPECT_EQ(static_cast<int>(BatchTransactionType::Reversal), 46);
  EXPECT_EQ(static_cast<int>(BatchCardType::Other), 33);
}

TEST(BatchMessages, ATaxTotalReadsItsTypeByIndexAndBadListsFail) {
  List fields = nulls(8);
  fields[0] = Value(std::int64_t{2});
  // Positions 1 to 7 each hold their own number as text, so a field read from the wrong position
  // shows the wrong digit. The first amount must be "1" and the last "7".
  for (std::size_t i = 1; i < 8; ++i) fields[i] = Value(std::to_string(i));
  const BatchTotalTax tax = BatchTotalTax::decode(fields);
  EXPECT_EQ(tax.taxType, BatchTaxType::NationalSalesTax);
  EXPECT_EQ(tax.creditTotalTaxAmount, "1");
  EXPECT_EQ(tax.cashTotalTaxAmount, "7");
  EXPECT_EQ(BatchTotalTax::decode(nulls(8)).taxType, std::nullopt);  // absent, not NotSet

  List edc = nulls(1);
  edc[0] = Value(std::int64_t{10});
  // An index beyond the enumeration's values is refused rather than kept as an unnamed value.
  EXPECT_THROW(BatchBatchClearRequest::decode(edc), std::out_of_range);
  // An index in the 64-bit form is a value of another kind, even one in range.
  edc[0] = Value::wideInteger(1);
  EXPECT_THROW(BatchBatchClearRequest::decode(edc), kestrio::codec::TypeError);
  // The class has fifteen fields, so fourteen elements are one too few. A list that is too short
  // throws instead of leaving the last field absent.
  EXPECT_THROW(BatchTorResponse::decode(nulls(14)), std::out_of_range);
  List wrongKind = nulls(22);
  wrongKind[2] = Value("not a record");
  // Text in the place of a nested record is an error of kind, not of range, hence the different
  // exception.
  EXPECT_THROW(BatchBatchCloseResponse::decode(wrongKind), kestrio::codec::TypeError);
  EXPECT_STREQ(valueName(BatchTaxType::NotSet), "NotSet");
  EXPECT_EQ(enumerationOf(BatchEdcType::Credit).textForm(2), "BatchEdcType.Credit");
}

TEST(BatchMessages, EdgesOfTheWireForm) {
  // An empty close request inside its argument list: 131 and two nulls.
  EXPECT_EQ(codec().encodeMessage(Value(List{tagged(BatchBatchCloseRequest())})), (Bytes{12, 1, 131, 12, 2, 0, 0}));
  // A present, empty merchant block is a plain list of two nulls, never byte 141.
  BatchBatchCloseRequest withMerchant;
  withMerchant.multiMerchant = BatchMultiMerchant();
  // Read in order: type byte 131, a list of two, a null for the time stamp, then the merchant as
  // another list of two nulls. An absent merchant would be a single 0 instead.
  EXPECT_EQ(codec().encodeMessage(tagged(withMerchant)), (Bytes{131, 12, 2, 0, 12, 2, 0, 0}));
  // Elements past the class's last field are ignored.
  List clear = nulls(3);
  // Index 2 is Credit. The class has one field, so the two elements after it play no part in the
  // result.
  clear[0] = Value(std::int64_t{2});
  clear[1] = Value("extra");
  EXPECT_EQ(BatchBatchClearRequest::decode(clear).edcType, BatchEdcType::Credit);
  EXPECT_EQ(textForm(BatchEdcType::Credit), "BatchEdcType.Credit");
  // Tax type 14 is the last there is; 15 is none.
  List tax = nulls(8);
  tax[0] = Value(std::int64_t{15});
  // The two sides of the limit are tested on the same list: 15 throws, and 14 put in the same
  // position reads as the last tax type.
  EXPECT_THROW(BatchTotalTax::decode(tax), std::out_of_range);
  tax[0] = Value(std::int64_t{14});
  EXPECT_EQ(BatchTotalTax::decode(tax).taxType, BatchTaxType::ReducedStateTax);
  // Byte 150 is past the group's classes: the standard codec's, which knows no such kind.
  EXPECT_THROW(codec().decodeMessage(Bytes{150, 12, 0}), kestrio::codec::DecodeError);
}

}  // namespace
}  // namespace POSLinkBatch
