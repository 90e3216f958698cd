/*
 * Lays out a search box, a pager and a table, and turns user actions into signals without acting
 * on them itself. A pager click only asks for a page: the position changes when showPage() is
 * called with the new state. The model is filled separately and must hold the new rows before
 * showPage() runs, because the selection is checked against its row count.
 */
#include "app/apps/admin/customer/customer_list_pane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/customer/customer_list_model.h"
#include "app/apps/admin/customer/customer_table.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/ui_style.h"

namespace kestrio::customer {

CustomerListPane::CustomerListPane(QWidget* parent) : QWidget(parent), model_(new CustomerListModel(this)) {
  setObjectName(QStringLiteral("customerListPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(ui::metrics::gap);

  auto* top = new QHBoxLayout;
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("customerSearch"));
  search_->setClearButtonEnabled(true);
  top->addWidget(search_, 1);
  top->addSpacing(12);
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(QStringLiteral("customerPageLabel"));
  top->addWidget(pageLabel_);
  previous_ = new QToolButton(this);
  previous_->setObjectName(QStringLiteral("customerPreviousPage"));
  previous_->setText(QStringLiteral("‹"));
  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("customerNextPage"));
  next_->setText(QStringLiteral("›"));
  top->addWidget(previous_);
  top->addWidget(next_);
  sizes_ = new QComboBox(this);
  sizes_->setObjectName(QStringLiteral("customerPageSize"));
  // The size is also stored as item data, which the activated handler and showPage() read instead
  // of parsing the text.
  for (int size : {10, 25, 50}) sizes_->addItem(QString::number(size), size);
  top->addWidget(sizes_);
  column->addLayout(top);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("customerTable"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setMinimumSectionSize(80);
  // Twelve columns of 96 make the table at least 1100 wide; narrower panes scroll it.
  table_->horizontalHeader()->setDefaultSectionSize(96);
  table_->setAlternatingRowColors(true);
  column->addWidget(table_, 1);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // showing_ is true only while showPage() runs, so a text change made during that time is not
    // reported as a search.
    if (!showing_) emit searchChanged(text);
  });
  // page_ is not range-checked here; the enabled states set in showPage() keep these two requests
  // within the existing pages.
  connect(previous_, &QToolButton::clicked, this, [this] { emit pageChanged(page_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { emit pageChanged(page_ + 1); });
  // activated fires only for a user's choice, so setCurrentIndex() in showPage() does not send a
  // size request back.
  connect(sizes_, &QComboBox::activated, this, [this](int index) { emit pageSizeChanged(sizes_->itemData(index).toInt()); });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // Clicks on sections from kCustomerSortableColumns onward are ignored.
    if (section < kCustomerSortableColumns) emit sortRequested(section);
  });
  // clicked comes from the mouse and not from selectRow(), so showing a selection does not report
  // it again as a new one.
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit rowSelected(index.row());
  });
}

void CustomerListPane::retranslate(const l10n::AppLocalizations& texts) {
  search_->setPlaceholderText(texts.text(QStringLiteral("customer_search")));
  QStringList headers;
  // Headers are matched to columns by position, so this order has to follow the model's columns,
  // with the balance between check-in and spending.
  for (const char* key : {"customer_phone_label", "customer_email", "customer_name", "customer_point", "customer_ticket",
                          "customer_checkin", "customer_balance", "customer_spending", "customer_city",
                          "customer_state", "customer_zip", "customer_last_visit"})
    headers << texts.text(QString::fromLatin1(key));
  model_->setHeaders(headers);
}

void CustomerListPane::showPage(int pageIndex, int pageCount, int pageSize, int selectedRow) {
  showing_ = true;
  page_ = pageIndex;
  // Page indexes count from zero and the label from one: index 0 of 3 pages reads "1 / 3".
  pageLabel_->setText(QStringLiteral("%1 / %2").arg(pageIndex + 1).arg(pageCount));
  previous_->setEnabled(pageIndex >= 1);
  // With index 2 of 3 pages, 2 < 2 is false and next is disabled. A count of 0 disables it too,
  // since 0 < -1 is false.
  next_->setEnabled(pageIndex < pageCount - 1);
  // A size that is not offered gives -1 from findData(), which leaves the box with no current
  // item.
  sizes_->setCurrentIndex(sizes_->findData(pageSize));
  // A row outside the current page, including -1, clears the selection, so no highlight remains
  // from an earlier page.
  if (selectedRow >= 0 && selectedRow < model_->rowCount()) table_->selectRow(selectedRow);
  else table_->clearSelection();
  showing_ = false;
}

}  // namespace kestrio::customer
