#include "app/poslink2/field_tables/base_view_model.h"

#include <stdexcept>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {

void MainPageViewModel::changeStatus(bool value) {
  status = value;
  emit changed();
}

void MainPageViewModel::changeSuccessfulTransaction(bool value) {
  successfulTransaction = value;
  emit changed();
}

void MainPageViewModel::noteTransactionResponse(const std::optional<std::string>& responseCode) {
  changeSuccessfulTransaction(responseCode == "000000");
}

std::optional<Command> commandGroupOf(const FieldValue& value) {
  const auto* v = value.get<EnumValue>();
  if (v == nullptr || v->enumeration == nullptr) return std::nullopt;
  const auto enumerations = commandEnumerations();
  for (std::size_t i = 0; i < enumerations.size() && i < kCommandCount; ++i) {
    if (v->enumeration == &enumerations[i]) return static_cast<Command>(i);
  }
  return std::nullopt;
}

void BaseViewModel::setDataSource(Table table) {
  dataSource_ = std::move(table);
  _updateShowList();
}

void BaseViewModel::initData(Table table, Command group) {
  if (dataSource_) return;
  dataSource_ = std::move(table);
  command = group;
  _updateShowList();
}

void BaseViewModel::_updateShowList() {
  showList_ = dataSource_ ? shownRows(*dataSource_) : Table{};
  emit changed();
}

void BaseViewModel::forceRefresh(RequestDataBase& requests) {
  Table fresh = defaultTable(groupTables(command), TableSide::Request);
  requests.setData(command, fresh);
  dataSource_ = std::move(fresh);
  _updateShowList();
}

void BaseViewModel::updateValue(const std::string& kID, FieldValue value, RequestDataBase& requests) {
  if (commandGroupOf(value)) return;
  if (dataSource_) {
    if (const EntryPtr entry = findEntry(*dataSource_, kID)) entry->set("kValue", std::move(value));
  }
  _updateShowList();
  if (dataSource_) requests.setData(command, *dataSource_);
}

void BaseViewModel::refreshShow(std::int64_t level, const std::string& kID) {
  if (dataSource_) toggleGroup(*dataSource_, level, kID);
  _updateShowList();
}

void BaseViewModel::checkCmd(RequestDataBase& requests, ResponseDataBase& responses, const FieldValue& value,
                             MainPageViewModel* page) {
  const std::optional<Command> group = commandGroupOf(value);
  if (group) {
    const std::string text = value.get<EnumValue>()->textForm();
    const GroupTables& tables = groupTables(*group);
    std::optional<Table> request = queryDataByString(tables, TableSide::Request, text);
    std::optional<Table> response = queryDataByString(tables, TableSide::Response, text);
    if (!request || !response || request->empty()) throw std::logic_error("no tables for " + text);
    request->front()->set("kValue", value);
    dataSource_ = *request;
    requests.setData(*group, std::move(*request));
    responses.setData(*group, *response);
    responses.refresh(std::move(*response), *group);
    if (page != nullptr && *group == Command::TRANSACTION) page->changeSuccessfulTransaction(false);
  }
  _updateShowList();
}

ModelListViewModel::ModelListViewModel(FieldList elements, QObject* parent)
    : SdkViewModel(parent), elements_(std::move(elements)) {
  updateShowList();
}

void ModelListViewModel::updateShowList() {
  showList_.clear();
  for (const FieldValue& element : elements_) {
    Table shown;
    if (const auto* entries = element.get<FieldList>()) {
      for (const FieldValue& item : *entries) {
        const auto* entry = item.get<EntryPtr>();
        if (entry == nullptr || !*entry) continue;
        if (!(*entry)->has("kShow")) (*entry)->set("kShow", true);
        const auto* show = (**entry)["kShow"].get<bool>();
        if (show != nullptr && *show) shown.push_back(std::make_shared<Entry>(**entry));
      }
    }
    showList_.push_back(std::move(shown));
  }
  emit changed();
}

void ModelListViewModel::addElements(FieldValue element) {
  elements_.push_back(std::move(element));
  updateShowList();
}

void ModelListViewModel::removeElements(std::size_t position) {
  if (position >= elements_.size()) throw std::out_of_range("no element " + std::to_string(position));
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(position));
  updateShowList();
}

void ModelListViewModel::refreshGroupTypeStatus(std::size_t position, const std::string& kID) {
  if (position >= elements_.size()) throw std::out_of_range("no element " + std::to_string(position));
  if (auto* entries = elements_[position].get<FieldList>()) {
    for (FieldValue& item : *entries) {
      const auto* entry = item.get<EntryPtr>();
      if (entry == nullptr || !*entry || (*entry)->kID().find(kID) == std::string::npos) continue;
      Entry& e = **entry;
      const DataItemType* type = e.type();
      const char* key = type != nullptr && *type == DataItemType::Group ? "kGroupArrowOpen" : "kShow";
      if (const auto* flag = e[key].get<bool>()) e.set(key, !*flag);
    }
  }
  updateShowList();
}

}  // namespace kestrio::poslink
