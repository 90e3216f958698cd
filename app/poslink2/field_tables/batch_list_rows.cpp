// The rows of the batch close reply's three lists: the tax totals of the whole
// batch, the per-merchant totals (groups with their members, and each merchant's
// own tax totals as a nested list), and those nested tax totals.
#include <stdexcept>

#include "app/poslink2/field_tables/form_fields.h"
#include "app/poslink2/field_tables/reply_value.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "poslink/batch_messages.h"

namespace kestrio::poslink {

using namespace POSLinkBatch;

namespace {

constexpr const char* kTotalTaxes = "Batch_Response_BatchCloseResponse-totalTaxes";
constexpr const char* kMerchantTotals = "Batch_Response_BatchCloseResponse-merchantTotals";
constexpr const char* kMerchantTaxes = "Batch_Response_BatchCloseResponse-merchantTotals_totalTaxes";

constexpr const char* kTaxAmountFields[] = {"creditTotalTaxAmount", "debitTotalTaxAmount",   "ebtTotalTaxAmount",
                                            "giftTotalTaxAmount",   "loyaltyTotalTaxAmount", "qrCodeTotalTaxAmount",
                                            "cashTotalTaxAmount"};

const std::optional<std::string>* taxAmount(const BatchTotalTax& t, int i) {
  const std::optional<std::string>* fields[] = {
      &t.creditTotalTaxAmount,  &t.debitTotalTaxAmount,  &t.ebtTotalTaxAmount, &t.giftTotalTaxAmount,
      &t.loyaltyTotalTaxAmount, &t.qrCodeTotalTaxAmount, &t.cashTotalTaxAmount};
  return fields[i];
}

template <typename R>
const R& recordAs(const codec::RecordPtr& record, const std::string& kID) {
  const auto* r = dynamic_cast<const R*>(record.get());
  if (r == nullptr) {
    throw std::logic_error(kID +
                           (record ? ": a " + std::string(record->className()) + " where its list holds another class"
                                   : std::string(": a list item without a record")));
  }
  return *r;
}

FieldList taxRow(const BatchTotalTax& t, const std::string& kID) {
  FieldList row;
  row.push_back(
      field::responseCell(kID + "-taxType", reply::enumeration(t.taxType).value, "taxType", DataItemType::Menu));
  for (int i = 0; i < 7; ++i) {
    row.push_back(field::responseCell(kID + "-" + kTaxAmountFields[i], reply::text(*taxAmount(t, i)).value,
                                      kTaxAmountFields[i], DataItemType::CellInput));
  }
  return row;
}

// The fifteen tax-type options of a nested tax-type entry with that kID.
FieldList taxTypeOptions(const std::string& kID) {
  FieldList options;
  for (std::size_t i = 0; i < kBatchTaxTypeCount; ++i) {
    const auto value = static_cast<BatchTaxType>(i);
    auto option = std::make_shared<Entry>();
    option->set("data", enumValueOf(value));
    option->set("kID", kID + "_" + valueName(value));
    options.emplace_back(std::move(option));
  }
  return options;
}

FieldList nestedTemplate(const std::string& listID) {
  FieldList cells;
  const std::string taxTypeID = listID + "_totalTaxes_taxType";
  auto taxType = std::make_shared<Entry>();
  taxType->set("type", DataItemType::Menu);
  taxType->set("kID", taxTypeID);
  taxType->set("name", "taxType");
  taxType->set("kShow", true);
  taxType->set("level", 1);
  taxType->set("kValue", enumValueOf(BatchTaxType::NotSet));
  taxType->set("data", taxTypeOptions(taxTypeID));
  cells.emplace_back(std::move(taxType));
  for (const char* name : kTaxAmountFields) {
    auto cell = std::make_shared<Entry>();
    cell->set("type", DataItemType::CellInput);
    cell->set("kID", listID + "_totalTaxes_" + name);
    cell->set("name", name);
    cells.emplace_back(std::move(cell));
  }
  return cells;
}

FieldList nestedRow(const BatchTotalTax& t) {
  FieldList row;
  const std::string taxTypeID = std::string(kMerchantTaxes) + "_taxType";
  auto taxType = std::make_shared<Entry>();
  taxType->set("type", DataItemType::Menu);
  taxType->set("kID", taxTypeID);
  taxType->set("name", "taxType");
  taxType->set("kShow", true);
  taxType->set("level", 1);
  taxType->set("kValue", t.taxType ? enumValueOf(*t.taxType).textForm() : std::string("null"));
  taxType->set("data", taxTypeOptions(taxTypeID));
  row.emplace_back(std::move(taxType));
  for (int i = 0; i < 7; ++i) {
    auto cell = std::make_shared<Entry>();
    cell->set("type", DataItemType::CellInput);
    cell->set("kID", std::string(kMerchantTaxes) + "_" + kTaxAmountFields[i]);
    cell->set("name", kTaxAmountFields[i]);
    cell->set("kValue", reply::text(*taxAmount(t, i)).value);
    cell->set("kShow", true);
    cell->set("level", 1);
    row.emplace_back(std::move(cell));
  }
  return row;
}

FieldValue groupEntry(const std::string& listID, const char* name) {
  auto group = std::make_shared<Entry>();
  group->set("kEnable", false);
  group->set("level", 1);
  group->set("kGroupArrowOpen", true);
  group->set("name", name);
  group->set("kValue", "");
  group->set("kID", listID + "_" + name);
  group->set("type", DataItemType::Group);
  group->set("kShow", true);
  return FieldValue(std::move(group));
}

// A group and its members; an absent group record gives every member "".
template <typename R, std::size_t N>
void appendGroup(FieldList& row, const std::string& listID, const char* name, const std::optional<R>& record,
                 const std::pair<const char*, std::optional<std::string> R::*> (&members)[N]) {
  row.push_back(groupEntry(listID, name));
  const std::string groupID = listID + "_" + name;
  for (const auto& [member, field] : members) {
    auto cell = std::make_shared<Entry>();
    cell->set("kEnable", false);
    cell->set("level", 2);
    cell->set("name", member);
    cell->set("kValue", record ? reply::text((*record).*field).value : FieldValue(""));
    cell->set("kID", groupID + "_" + member);
    cell->set("type", DataItemType::CellInput);
    cell->set("kShow", true);
    row.emplace_back(std::move(cell));
  }
}

const std::pair<const char*, std::optional<std::string> BatchTotalAmount::*> kAmounts[] = {
    {"creditAmount", &BatchTotalAmount::creditAmount},   {"debitAmount", &BatchTotalAmount::debitAmount},
    {"ebtAmount", &BatchTotalAmount::ebtAmount},         {"giftAmount", &BatchTotalAmount::giftAmount},
    {"loyaltyAmount", &BatchTotalAmount::loyaltyAmount}, {"cashAmount", &BatchTotalAmount::cashAmount},
    {"qrCodeAmount", &BatchTotalAmount::qrCodeAmount}};
const std::pair<const char*, std::optional<std::string> BatchTotalCount::*> kCounts[] = {
    {"creditCount", &BatchTotalCount::creditCount},   {"debitCount", &BatchTotalCount::debitCount},
    {"ebtCount", &BatchTotalCount::ebtCount},         {"giftCount", &BatchTotalCount::giftCount},
    {"loyaltyCount", &BatchTotalCount::loyaltyCount}, {"cashCount", &BatchTotalCount::cashCount},
    {"qrCodeCount", &BatchTotalCount::qrCodeCount}};
const std::pair<const char*, std::optional<std::string> BatchTipAmount::*> kTipAmounts[] = {
    {"creditTipAmount", &BatchTipAmount::creditTipAmount}, {"debitTipAmount", &BatchTipAmount::debitTipAmount},
    {"giftTipAmount", &BatchTipAmount::giftTipAmount},     {"loyaltyTipAmount", &BatchTipAmount::loyaltyTipAmount},
    {"cashTipAmount", &BatchTipAmount::cashTipAmount},     {"qrCodeTipAmount", &BatchTipAmount::qrCodeTipAmount}};
const std::pair<const char*, std::optional<std::string> BatchTipCount::*> kTipCounts[] = {
    {"creditTipCount", &BatchTipCount::creditTipCount}, {"debitTipCount", &BatchTipCount::debitTipCount},
    {"giftTipCount", &BatchTipCount::giftTipCount},     {"loyaltyTipCount", &BatchTipCount::loyaltyTipCount},
    {"cashTipCount", &BatchTipCount::cashTipCount},     {"qrCodeTipCount", &BatchTipCount::qrCodeTipCount}};

FieldList merchantRow(const BatchMerchantTotal& m, const std::string& kID) {
  FieldList row;
  const auto cell = [&](const char* name, const std::optional<std::string>& value) {
    row.push_back(field::responseCell(kID + "-" + name, reply::text(value).value, name, DataItemType::CellInput));
  };
  cell("mid", m.mid);
  cell("tid", m.tid);
  appendGroup(row, kID, "totalAmount", m.totalAmount, kAmounts);
  appendGroup(row, kID, "totalCount", m.totalCount, kCounts);
  appendGroup(row, kID, "tipAmount", m.tipAmount, kTipAmounts);
  appendGroup(row, kID, "tipCount", m.tipCount, kTipCounts);
  auto nested = std::make_shared<Entry>();
  nested->set("kID", kID + "_totalTaxes");
  nested->set("type", DataItemType::ModelList);
  nested->set("kClass", "TotalTax");
  nested->set("kShow", true);
  nested->set("name", "totalTaxes");
  nested->set("kValue", nestedTemplate(kID));
  FieldList nestedRows;
  if (m.totalTaxes) {
    for (const auto& tax : *m.totalTaxes) {
      if (!tax) throw std::logic_error(std::string(kMerchantTaxes) + ": a list item without a record");
      nestedRows.emplace_back(nestedRow(*tax));
    }
  }
  nested->set("data", std::move(nestedRows));
  row.emplace_back(std::move(nested));
  cell("hostSettledAmount", m.hostSettledAmount);
  cell("hostSettledCount", m.hostSettledCount);
  cell("hostSettledReturnAmount", m.hostSettledReturnAmount);
  cell("hostSettledReturnCount", m.hostSettledReturnCount);
  cell("hostResponseCode", m.hostResponseCode);
  cell("hostResponseMessage", m.hostResponseMessage);
  return row;
}

}  // namespace

bool ResponseMultipleListModelQuery::handles(std::string_view kID) {
  return kID == kTotalTaxes || kID == kMerchantTotals || kID == kMerchantTaxes;
}

FieldList ResponseMultipleListModelQuery::query(const std::string& kID, const std::vector<codec::RecordPtr>& records) {
  FieldList rows;
  for (const codec::RecordPtr& record : records) {
    if (kID == kTotalTaxes || kID == kMerchantTaxes) {
      rows.emplace_back(taxRow(recordAs<BatchTotalTax>(record, kID), kID));
    } else if (kID == kMerchantTotals) {
      rows.emplace_back(merchantRow(recordAs<BatchMerchantTotal>(record, kID), kID));
    } else {
      rows.emplace_back(FieldList{});
    }
  }
  return rows;
}

}  // namespace kestrio::poslink
