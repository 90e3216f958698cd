#pragma once
// The view models behind the test console's field-table panes: BaseViewModel holds
// one table as its data source and the rows shown, folds groups, writes edited
// values back into the request store and puts a newly chosen command's tables in
// place; MainPageViewModel holds the console page's two flags; ModelListViewModel
// edits the rows of one model-list field.
#include <optional>
#include <string>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"
#include "app/poslink2/field_tables/sdk_view_model.h"

namespace kestrio::poslink {

class RequestDataBase;
class ResponseDataBase;

class MainPageViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
  // True while a console tab shows its request pane, false while its response pane.
  bool status = true;
  // True after a transaction answered "000000": the console then offers the receipt.
  bool successfulTransaction = false;

  void changeStatus(bool value);
  void changeSuccessfulTransaction(bool value);
  // Marks a transaction's reply: "000000" is the code of an approval.
  void noteTransactionResponse(const std::optional<std::string>& responseCode);
};

class BaseViewModel : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  Command command = Command::TRANSACTION;
  int side = 0;  // 1: a request pane, 2: a response pane

  const std::optional<Table>& dataSource() const { return dataSource_; }
  // The table is shared with whoever else holds it: edits show in both.
  void setDataSource(Table table);
  // Takes the table and command only while the view model has no data source.
  void initData(Table table, Command group);
  const Table& showList() const { return showList_; }
  void _updateShowList();

  // A new default request table of the group, in the view model and the store.
  void forceRefresh(RequestDataBase& requests);
  // Writes an edited value into the first entry with the kID and stores the table
  // as the group's request table; a command of any group is left to checkCmd.
  void updateValue(const std::string& kID, FieldValue value, RequestDataBase& requests);
  // Opens or closes the group entry `kID` at `level`.
  void refreshShow(std::int64_t level, const std::string& kID);
  // After a menu choice: a command value puts its group's request and response
  // tables in place (and, for a Transaction command, clears the page's mark).
  void checkCmd(RequestDataBase& requests, ResponseDataBase& responses, const FieldValue& value,
                MainPageViewModel* page);

 private:
  std::optional<Table> dataSource_;
  Table showList_;
};

// The group of a command enumeration's value, or nullopt for any other value.
std::optional<Command> commandGroupOf(const FieldValue& value);

class ModelListViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  // An element is a row: a list of entries.
  explicit ModelListViewModel(FieldList elements, QObject* parent = nullptr);

  const FieldList& elements() const { return elements_; }
  // Per element, copies of its entries whose kShow is true.
  const std::vector<Table>& showList() const { return showList_; }

  void updateShowList();
  void addElements(FieldValue element);
  // Throws std::out_of_range for a position outside the list.
  void removeElements(std::size_t position);
  void refreshGroupTypeStatus(std::size_t position, const std::string& kID);

 private:
  FieldList elements_;
  std::vector<Table> showList_;
};

}  // namespace kestrio::poslink
