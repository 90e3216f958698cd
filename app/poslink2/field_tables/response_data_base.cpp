/*
 * Keeps one view model per command group beside the response table slots, and refresh passes a
 * group's new table on to its model.
 */
#include "app/poslink2/field_tables/response_data_base.h"

#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

ResponseDataBase::ResponseDataBase(QObject* parent)
    : QObject(parent), FieldTableSlots(TableSide::Response) {
  for (auto& model : viewModels_) model = new BaseViewModel(this);
}

ResponseDataBase::~ResponseDataBase() { dispose(); }

BaseViewModel* ResponseDataBase::viewModel(Command group) const { return viewModels_[static_cast<std::size_t>(group)]; }

void ResponseDataBase::setViewModel(Command group, BaseViewModel* model) {
  viewModels_[static_cast<std::size_t>(group)] = model;
}

void ResponseDataBase::refresh(Table table, Command group) {
  // An unknown layout counts as not portrait, so tables arriving before the first layout are
  // passed on. A deleted model reads as null through its QPointer, and the table is then dropped.
  if (portrait_.value_or(false)) return;
  if (BaseViewModel* model = viewModel(group)) model->setDataSource(std::move(table));
}

void ResponseDataBase::dispose() { disconnect(this, &ResponseDataBase::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
