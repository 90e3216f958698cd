#include "app/pages/requests/store_requests_console.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pages/requests/store_request_list.h"
#include "app/repos/store_requests/store_requests_repo.h"
#include "app/shell/app_bar.h"
#include "app/theme/theme_style.h"

namespace kestrio {

namespace {
constexpr int kMessageMs = 4000;
}

StoreRequestsConsole::StoreRequestsConsole(supabase::SupabaseClient* client, QString title, QString orgId,
                                           std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      repo_(std::make_unique<StoreRequestsRepo>(*client)),
      orgId_(std::move(orgId)),
      back_(std::move(back)) {
  setObjectName(QStringLiteral("storeRequestsConsole"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new AppBar(title, false, this);
  if (back_) {
    bar->showBackButton();
    connect(bar, &AppBar::backRequested, this, [this] { back_(); });
  }
  layout->addWidget(bar);

  denied_ = new QLabel(QStringLiteral("Access Denied\nSuper Admin Access Required"), this);
  denied_->setAlignment(Qt::AlignCenter);
  setThemeRole(denied_, theme_role::kHeadlineSmall);
  denied_->hide();
  layout->addWidget(denied_, 1);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(16, 12, 16, 12);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(QStringLiteral("Status"), content_));
  filter_ = new QComboBox(content_);
  filter_->setObjectName(QStringLiteral("statusFilter"));
  for (const char* status : {"pending", "approved", "rejected", "all"}) filter_->addItem(QString::fromLatin1(status));
  filterRow->addWidget(filter_);
  filterRow->addStretch();
  column->addLayout(filterRow);

  auto* scroll = new QScrollArea(content_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* holder = new QWidget(scroll);
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  list_ = new StoreRequestList(client, holder);
  list_->setHeaderVisible(false);
  StoreRequestViewer viewer;
  viewer.console = true;
  viewer.isSuperAdmin = orgId_.isEmpty();
  list_->setViewer(viewer);
  holderLayout->addWidget(list_);
  holderLayout->addStretch();
  scroll->setWidget(holder);
  column->addWidget(scroll, 1);
  layout->addWidget(content_, 1);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setContentsMargins(16, 10, 16, 10);
  message_->setStyleSheet(QStringLiteral("QLabel { background: #323232; color: white; }"));
  message_->hide();
  layout->addWidget(message_);
  messageTimer_ = new QTimer(this);
  messageTimer_->setSingleShot(true);
  connect(messageTimer_, &QTimer::timeout, message_, &QLabel::hide);

  connect(filter_, &QComboBox::currentIndexChanged, this, &StoreRequestsConsole::applyFilter);
  connect(list_, &StoreRequestList::messageRequested, this, &StoreRequestsConsole::showMessage);
  connect(list_, &StoreRequestList::reloadRequested, this, &StoreRequestsConsole::reload);
  reload();
}

StoreRequestsConsole::~StoreRequestsConsole() = default;

QString StoreRequestsConsole::statusFilter() const { return filter_->currentText(); }
void StoreRequestsConsole::setStatusFilter(const QString& status) { filter_->setCurrentText(status); }
QString StoreRequestsConsole::message() const { return message_->isVisible() ? message_->text() : QString(); }

void StoreRequestsConsole::reload() {
  QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> StoreRequestsConsole::load() {
  QPointer<StoreRequestsConsole> self(this);
  StoreRequestsRepo repo = *repo_;
  const bool platform = orgId_.isEmpty();
  if (platform) {
    supabase::ApiResult<bool> superAdmin = co_await repo.isSuperAdmin();
    if (!self) co_return;
    const bool allowed = superAdmin.ok() && *superAdmin;
    denied_->setVisible(!allowed);
    content_->setVisible(allowed);
    if (!allowed) co_return;
  }
  supabase::ApiResult<Json> rows = co_await repo.listRequests(orgId_);
  if (!self) co_return;
  if (!rows.ok()) {
    showMessage(QString::fromLatin1("store_requests error: %1").arg(rows.error().message));
    co_return;
  }
  rows_ = *rows;
  applyFilter();
}

void StoreRequestsConsole::applyFilter() {
  const QString status = statusFilter();
  Json shown = Json::array();
  for (const Json& row : rows_)
    if (status == u"all" || rowText(row, "status") == status) shown.push_back(row);
  list_->setEmptyText(status == u"all" ? QStringLiteral("No store requests.")
                                       : QStringLiteral("No %1 store requests.").arg(status));
  list_->setRequests(std::move(shown));
}

void StoreRequestsConsole::showMessage(const QString& text) {
  message_->setText(text);
  message_->show();
  messageTimer_->start(kMessageMs);
}

StoreRequestsPage::StoreRequestsPage(supabase::SupabaseClient* client, std::function<void()> back, QWidget* parent)
    : StoreRequestsConsole(client, QStringLiteral("Store Requests"), QString(), std::move(back), parent) {
  setObjectName(QStringLiteral("storeRequestsPage"));
}

OrgStoreRequestsPage::OrgStoreRequestsPage(supabase::SupabaseClient* client, QString orgId,
                                           std::optional<QString> orgName, std::function<void()> back, QWidget* parent)
    : StoreRequestsConsole(client, orgName && !orgName->isEmpty() ? *orgName : QStringLiteral("Organization"),
                           std::move(orgId), std::move(back), parent) {
  setObjectName(QStringLiteral("orgStoreRequestsPage"));
}

}  // namespace kestrio
