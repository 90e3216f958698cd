#pragma once
// The current response field table of each terminal command group: after a command
// its group's table holds the last reply. A group's slot is empty until first
// read, which builds the group's default table.
#include <QObject>
#include <QPointer>
#include <array>
#include <optional>

#include "app/poslink2/field_tables/field_table_slots.h"

namespace kestrio::poslink {

class BaseViewModel;

class ResponseDataBase final : public QObject, public FieldTableSlots {
  Q_OBJECT
 public:
  explicit ResponseDataBase(QObject* parent = nullptr);
  ~ResponseDataBase() override;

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
  std::array<QPointer<BaseViewModel>, kCommandCount> viewModels_;
  std::optional<bool> portrait_;
};

}  // namespace kestrio::poslink
