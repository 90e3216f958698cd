#pragma once
// The current response field table of each terminal command group: after a command
// its group's table holds the last reply. A group's slot is empty until first
// read, which builds the group's default table.
#include <QObject>
#include <QPointer>
#include <array>
#include <optional>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink {

class BaseViewModel;

class ResponseDataBase final : public QObject {
  Q_OBJECT
 public:
  explicit ResponseDataBase(QObject* parent = nullptr);
  ~ResponseDataBase() override;

  // As RequestDataBase::data: built on first read, the same list afterwards.
  Table& data(Command group);
  void setData(Command group, Table table);
  bool holds(Command group) const { return slots_[static_cast<std::size_t>(group)].has_value(); }

  Table& transactionData() { return data(Command::TRANSACTION); }
  Table& manageData() { return data(Command::MANAGE); }
  Table& batchData() { return data(Command::BATCH); }
  Table& reportData() { return data(Command::REPORT); }
  Table& deviceData() { return data(Command::DEVICE); }
  Table& formData() { return data(Command::FORM); }
  Table& payloadData() { return data(Command::PAYLOAD); }
  Table& pedData() { return data(Command::PED); }

  // The response pane's view model of each group: made here with command
  // TRANSACTION and no data source; the console puts its own in place.
  BaseViewModel* viewModel(Command group) const;
  void setViewModel(Command group, BaseViewModel* model);
  // Whether the console is laid out in portrait; unknown until its first layout.
  void setPortrait(bool portrait) { portrait_ = portrait; }
  // Hands the table to the group's view model, except in portrait layout.
  void refresh(Table table, Command group);

  // Drops the listeners; the store owning it calls this when it closes.
  void dispose();

 signals:
  void changed();

 private:
  std::array<std::optional<Table>, kCommandCount> slots_;
  std::array<QPointer<BaseViewModel>, kCommandCount> viewModels_;
  std::optional<bool> portrait_;
};

}  // namespace kestrio::poslink
