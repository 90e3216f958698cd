// The Form group's records as bytes: the type table, buttons nested as plain lists,
// tagged item details beside plain text lists, and enumeration indexes that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/codec/message_test_support.h"
#include "poslink/form_messages.h"
#include "poslink/form_samples.h"

namespace POSLinkForm {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;

const auto& codec() { return POSLinkFormApiCodecSerializer::instance(); }

using kestrio::codec::testing::nulls;
using kestrio::codec::testing::row;
using kestrio::codec::testing::tagged;
// Makes an enumeration index in the ordinary integer form, which the decoders accept. The 64-bit
// form made by wideInteger is a different kind and is refused, as a later test shows.
Value index(std::int64_t i) { return Value(i); }

// The 21 classes take the bytes 128 to 148 without a gap. The field count matters as much as the
// byte, because the fields of a list are told apart only by position.
TEST(FormMessages, EveryClassHasItsTypeByteAndFieldCount) {
  const std::vector<kestrio::codec::testing::ClassRow> rows = {
      row<FormClearMessageRequest>("FormClearMessageRequest", 128, 1),
      row<FormClearMessageResponse>("FormClearMessageResponse", 129, 2),
      row<FormInputTextRequest>("FormInputTextRequest", 130, 7),
      row<FormInputTextResponse>("FormInputTextResponse", 131, 3),
      row<FormItemDetail>("FormItemDetail", 132, 9),
      row<FormRemoveCardRequest>("FormRemoveCardRequest", 133, 5),
      row<FormRemoveCardResponse>("FormRemoveCardResponse", 134, 3),
      row<FormSdButton>("FormSdButton", 135, 1),
      row<FormShowDialogFormRequest>("FormShowDialogFormRequest", 136, 12),
      row<FormShowDialogFormResponse>("FormShowDialogFormResponse", 137, 3),
      row<FormShowDialogRequest>("FormShowDialogRequest", 138, 7),
      row<FormShowDialogResponse>("FormShowDialogResponse", 139, 3),
      row<FormShowItemRequest>("FormShowItemRequest", 140, 7),
      row<FormShowItemResponse>("FormShowItemResponse", 141, 2),
      row<FormShowMessageCenterRequest>("FormShowMessageCenterRequest", 142, 6),
      row<FormShowMessageCenterResponse>("FormShowMessageCenterResponse", 143, 3),
      row<FormShowMessageRequest>("FormShowMessageRequest", 144, 10),
      row<FormShowMessageResponse>("FormShowMessageResponse", 145, 2),
      row<FormShowTextBoxRequest>("FormShowTextBoxRequest", 146, 17),
      row<FormShowTextBoxResponse>("FormShowTextBoxResponse", 147, 6),
      row<FormStbButton>("FormStbButton", 148, 3),
  };
  kestrio::codec::testing::expectTypeTable(codec(), rows);
  // Byte 149 is past the group's classes: the standard codec's, which knows no such kind.
  EXPECT_THROW(codec().decodeMessage(Bytes{149, 12, 0}), kestrio::codec::DecodeError);
}

// Runs the samples twice, once with the fields filled and once with them empty, so both the values
// and the nulls of each class pass through the codec.
TEST(FormMessages, EveryClassRoundTripsAllSetAndAllEmpty) {
  for (const auto& records : {samples::everyClass(3), samples::everyClassEmpty()}) {
    // The count matches the 21 rows of the type table, so a class left out of the samples fails
    // here instead of going untested.
    ASSERT_EQ(records.size(), 21u);
    for (const auto& record : records) {
      SCOPED_TRACE(record->className());
      const Value value(record);
      // Each record travels inside a list, as an argument does in a call. The decoded record is a
      // new object, so the comparison has to be by content.
      EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(Value(List{value}))), Value(List{value}));
    }
  }
}

TEST(FormMessages, DialogButtonsNestAsPlainListsAndAbsentOnesStayAbsent) {
  FormShowDialogRequest dialog;
  dialog.title = "Tip?";
  dialog.button1 = FormSdButton{};
  dialog.button1->name = "15%";
  List expected = nulls(7);
  expected[0] = Value("Tip?");
  // The title takes position 0, which puts button 1 at position 1. A dialog button has one field,
  // so it becomes a list with just its name.
  expected[1] = Value(List{Value("15%")});
  EXPECT_EQ(dialog.encode(), expected);
  const Bytes bytes = codec().encodeMessage(tagged(dialog));
  // Only the outermost record carries a type byte, here 138 for the dialog.
  EXPECT_EQ(bytes[0], 138);
  EXPECT_EQ(codec().decodeMessage(bytes), tagged(dialog));

  // Buttons 1, 2 and 4 present, 3 absent.
  List fields = nulls(7);
  // With the title at position 0, a button's number is also its position: i = 4 puts "B4" in
  // fields[4] and must come back as button4. Position 3 stays null.
  for (int i : {1, 2, 4}) fields[i] = Value(List{Value("B" + std::to_string(i))});
  const FormShowDialogRequest read = FormShowDialogRequest::decode(fields);
  ASSERT_TRUE(read.button1 && read.button2 && read.button4);
  EXPECT_EQ(read.button1->name, "B1");
  EXPECT_EQ(read.button2->name, "B2");
  EXPECT_EQ(read.button4->name, "B4");
  EXPECT_FALSE(read.button3.has_value());

  // A button sent tagged, as its own message, is no nested record.
  fields[3] = tagged(FormSdButton{});
  // Position 3 now holds a record object instead of a plain list. The decoder does not unwrap it,
  // even though the record is of the right class.
  EXPECT_THROW(FormShowDialogRequest::decode(fields), kestrio::codec::TypeError);
}

// Shows the two forms a list's items can take. Item details are records and carry their type byte,
// while the indices are plain text values.
TEST(FormMessages, ItemDetailsTravelTaggedWhileIndicesAreAPlainList) {
  FormItemDetail apple;
  apple.productName = "Apple";
  apple.unit = FormItemDetailUnit::PerPound;
  FormItemDetail pear;
  pear.productName = "Pear";
  FormShowItemRequest request;
  request.itemDetails = std::vector<std::optional<FormItemDetail>>{apple, pear};
  request.itemIndices = std::vector<std::optional<std::string>>{"1", "2"};
  // Kept in a variable because items below refers into it.
  const List fields = request.encode();
  const List& items = fields[4].as<List>();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].as<kestrio::codec::RecordPtr>()->className(), "FormItemDetail");
  EXPECT_EQ(fields[6], Value(List{Value("1"), Value("2")}));
  const Bytes bytes = codec().encodeMessage(tagged(request));
  // The first item starts with its own type byte right after the list of two.
  const Bytes itemStart{12, 2, 132, 12, 9};
  // The sequence reads as a list of two, type byte 132, then a list of nine fields. It is searched
  // for rather than expected at a fixed offset, since other fields come before it.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), itemStart.begin(), itemStart.end()), bytes.end());
  const auto back = codec().decodeMessage(bytes);
  // The reference points into the decoded value, so back has to stay alive while read is used.
  const auto& read = back.record<FormShowItemRequest>();
  ASSERT_TRUE(read.itemDetails);
  ASSERT_EQ(read.itemDetails->size(), 2u);
  EXPECT_EQ(read.itemDetails->at(0)->productName, "Apple");
  EXPECT_EQ(read.itemDetails->at(0)->unit, FormItemDetailUnit::PerPound);
  EXPECT_EQ(read.itemDetails->at(1)->productName, "Pear");

  // An absent index keeps its place, as a null, there and back.
  FormShowMessageRequest message;
  message.itemIndices = std::vector<std::optional<std::string>>{"1", std::nullopt, "3"};
  // The indices are the last of this request's ten fields. Dropping the null would move "3" from
  // the third place to the second.
  EXPECT_EQ(message.encode()[9], Value(List{Value("1"), Value(), Value("3")}));
  EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(tagged(message))).record<FormShowMessageRequest>().itemIndices,
            message.itemIndices);

  // An empty list stays a present, empty list.
  FormShowItemRequest empty;
  empty.itemDetails = std::vector<std::optional<FormItemDetail>>{};
  const auto emptyBack = codec().decodeMessage(codec().encodeMessage(tagged(empty)));
  // Presence is asserted first, because the next line reaches through the optional. An absent list
  // would decode to no value at all, and that difference is what this case protects.
  ASSERT_TRUE(emptyBack.record<FormShowItemRequest>().itemDetails);
  EXPECT_TRUE(emptyBack.record<FormShowItemRequest>().itemDetails->empty());
}

// A round trip alone would also pass if encoding and decoding shared the same wrong order.
// Positions 2, 7 and 10 are therefore compared with literal values as well.
TEST(FormMessages, TheTextBoxKeepsAllSeventeenPositions) {
  FormShowTextBoxRequest box;
  box.title = "Sign";
  box.text = "Total 12.00";
  box.button1 = FormStbButton{};
  box.button1->name = "OK";
  box.button1->hardKey = FormHardKey::Ok;
  box.timeout = "30";
  box.enableKeyType = FormEnableKeyType::EnableHardKeyOnly;
  box.hardKeyList = std::vector<std::optional<std::string>>{"KEY1", "KEYENTER"};
  box.signatureBox = FormSignatureBoxType::VerticalDisplay;
  box.continuousScreen = FormContinuousScreen::NotGoToIdleScreen;
  box.barcodeName = FormBarcodeName::QrCode;
  box.barcodeData = "https://example.test";
  box.inputTextTitle = "Email";
  box.inputText = FormInputTextType::ShowInputText;
  box.inputType = FormInputType::AlphaNumeric;
  box.minLength = "0";
  box.maxLength = "40";
  const List fields = box.encode();
  ASSERT_EQ(fields.size(), 17u);
  // The button's colour was not set, so a null keeps the middle place and the hard key stays
  // third. Ok is index 13.
  EXPECT_EQ(fields[2], Value(List{Value("OK"), Value(), index(13)}));
  EXPECT_EQ(fields[7], Value(List{Value("KEY1"), Value("KEYENTER")}));
  // QrCode is index 7 in position 10, the same pair the bounds test further down uses.
  EXPECT_EQ(fields[10], index(7));
  const auto back = codec().decodeMessage(codec().encodeMessage(tagged(box)));
  EXPECT_EQ(back, tagged(box));
  EXPECT_EQ(back.record<FormShowTextBoxRequest>().barcodeName, FormBarcodeName::QrCode);

  // A text-box button list [text, text, 13] reads as the Ok key.
  List button{Value("Done"), Value("#00FF00"), index(13)};
  // Decodes a list written by hand, so the button's field order is checked without relying on its
  // own encoder.
  const FormStbButton read = FormStbButton::decode(button);
  EXPECT_EQ(read.name, "Done");
  EXPECT_EQ(read.color, "#00FF00");
  EXPECT_EQ(read.hardKey, FormHardKey::Ok);
}

TEST(FormMessages, TheWireFormsOfTheEdges) {
  // An empty clear request inside its argument list: 128 and one null.
  EXPECT_EQ(codec().encodeMessage(Value(List{tagged(FormClearMessageRequest())})), (Bytes{12, 1, 128, 12, 1, 0}));
  // A text-box reply with only its signature status.
  FormShowTextBoxResponse signedOnly;
  signedOnly.signStatus = FormSignatureStatus::SignatureProvided;
  List expected = nulls(6);
  // The signature status is the fourth of the reply's six fields, and SignatureProvided is index
  // 2. The other five must stay null, not empty text.
  expected[3] = index(2);
  EXPECT_EQ(signedOnly.encode(), expected);
  EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(tagged(signedOnly))), tagged(signedOnly));
  // 0 is NotSet, a real value, and stays apart from absent.
  List pinpad = nulls(3);
  pinpad[2] = index(0);
  // A decoder that treated 0 as "nothing there" would pass most cases but fail this one: index 0
  // has to give NotSet, and only a null gives an empty optional.
  EXPECT_EQ(FormRemoveCardResponse::decode(pinpad).pinpadType, FormPinpadType::NotSet);
  EXPECT_EQ(FormRemoveCardResponse::decode(nulls(3)).pinpadType, std::nullopt);
  // Elements past the class's last field are ignored.
  List extra = nulls(4);
  extra[0] = Value("000000");
  // The class has three fields, at positions 0 to 2, so position 3 is the first one past its end.
  extra[3] = Value("surplus");
  EXPECT_EQ(FormShowDialogResponse::decode(extra).responseCode, "000000");
  // A short list fails rather than reading past its end.
  EXPECT_THROW(FormShowTextBoxResponse::decode(nulls(5)), std::out_of_range);
  EXPECT_EQ(textForm(FormPinpadType::RnibPinpad), "FormPinpadType.RnibPinpad");
  EXPECT_EQ(textForm(FormHardKey::Ok), "FormHardKey.Ok");
}

TEST(FormMessages, AnEnumerationOutsideItsValuesOrSentAsTextFails) {
  // One row of the bounds table. The functions take the index to try, so enumerations that sit in
  // different classes and positions can share one loop.
  struct Bound {
    const char* what;
    // Decodes a record with the given index in place and drops the result; only whether it throws
    // matters.
    std::function<void(std::int64_t)> decode;
    // The highest index that is still a value. The loop expects the next one up to fail.
    std::int64_t last;
    // True when the given index decodes to the enumeration's expected last value, which ties the
    // limit to a name as well as a number.
    std::function<bool(std::int64_t)> readsLast;
  };
  const Bound bounds[] = {
      {"FormHardKey",
       [](std::int64_t i) {
         FormStbButton::decode(List{Value(), Value(), index(i)});
       },
       13,
       [](std::int64_t i) {
         return FormStbButton::decode(List{Value(), Value(), index(i)}).hardKey == FormHardKey::Ok;
       }},
      {"FormInputTextPrompt",
       [](std::int64_t i) {
         List f = nulls(7);
         f[0] = index(i);
         FormInputTextRequest::decode(f);
       },
       31,
       [](std::int64_t i) {
         List f = nulls(7);
         f[0] = index(i);
         return FormInputTextRequest::decode(f).title == FormInputTextPrompt::EnterPassword;
       }},
      {"FormBarcodeName",
       [](std::int64_t i) {
         List f = nulls(17);
         // The barcode name is at position 10 of 17, so the other sixteen elements are nulls that
         // decode as absent.
         f[10] = index(i);
         FormShowTextBoxRequest::decode(f);
       },
       7,
       [](std::int64_t i) {
         List f = nulls(17);
         f[10] = index(i);
         return FormShowTextBoxRequest::decode(f).barcodeName == FormBarcodeName::QrCode;
       }},
  };
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.what);
    // Together the next two checks fix the exact edge. For the hard key, 13 must read as Ok and 14
    // must throw; for the prompt the pair is 31 and 32, for the barcode 7 and 8.
    EXPECT_TRUE(b.readsLast(b.last));
    EXPECT_THROW(b.decode(b.last + 1), std::out_of_range);
    // The title of an input request at 40, far past its values, is refused too.
    EXPECT_THROW(b.decode(40), std::out_of_range);
  }
  List asText = nulls(7);
  asText[0] = Value("3");
  // The text "3" is not converted to the index 3. The kind of the value is checked before its
  // range.
  EXPECT_THROW(FormInputTextRequest::decode(asText), kestrio::codec::TypeError);
  // An index in the 64-bit form is a value of another kind, even one in range.
  List wide = nulls(7);
  wide[0] = Value::wideInteger(3);
  EXPECT_THROW(FormInputTextRequest::decode(wide), kestrio::codec::TypeError);
  // A failing element fails the whole message read from bytes.
  List bad = nulls(7);
  // Text stands where an enumeration index belongs. A record object could not hold this, so the
  // message is put together from a plain list.
  bad[1] = Value("Numeric");
  // A tagged record is its type byte followed by its field list, so putting 130 in front of the
  // encoded list yields a message that claims to be an input text request.
  Bytes bytes{130};
  const Bytes body = codec().encodeMessage(Value(bad));
  bytes.insert(bytes.end(), body.begin(), body.end());
  // The decoder rejects the message as a whole and hands back no half-filled record. The kind of
  // exception is left open here.
  EXPECT_ANY_THROW(codec().decodeMessage(bytes));
}

}  // namespace
}  // namespace POSLinkForm
