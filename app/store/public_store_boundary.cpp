#include "app/store/public_store_boundary.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/boundary_pages.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kPublicStoreBoundaryTag = QStringLiteral("PublicStoreBoundary");

Json listAt(const LocalBox& box, const std::string& key) {
  const std::optional<Json> value = box.get(key);
  return value && value->is_array() ? *value : Json::array();
}

}  // namespace

OnlineOrderSession::OnlineOrderSession(std::shared_ptr<LocalBox> box) : box_(std::move(box)) {}

QCoro::Task<GuestOrderResult> OnlineOrderSession::load() {
  if (!box_ || !box_->isOpen())
    co_return GuestOrderResult::failure(GuestOrderOutcome::failed, "the guest box is not open");
  dirty_ = listAt(*box_, "dirty");
  synced_ = listAt(*box_, "synced");
  history_ = listAt(*box_, "order_history");
  const std::optional<Json> current = box_->get("current_order_id");
  if (current && current->is_string()) {
    currentOrderId_ = QString::fromStdString(current->get<std::string>());
  } else if (const std::optional<Json> older = box_->get("current_order"); older && older->is_object()) {
    // The older single entry becomes the id it held.
    const Json id = older->value("uuid", Json(nullptr));
    if (id.is_string()) {
      currentOrderId_ = QString::fromStdString(id.get<std::string>());
      const StorageResult moved = co_await box_->put("current_order_id", id);
      if (!moved.ok()) co_return GuestOrderResult::failure(GuestOrderOutcome::failed, moved.message());
    }
    const StorageResult removed = co_await box_->remove("current_order");
    if (!removed.ok()) co_return GuestOrderResult::failure(GuestOrderOutcome::failed, removed.message());
  }
  emit changed();
  co_return GuestOrderResult::success(GuestOrderOutcome::loaded, {});
}

struct PublicStoreBoundary::Opened {
  QString storeId;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<GuestOrderSession> orders;
  bool forgotten = false;
};

PublicStoreBoundary::PublicStoreBoundary(QString storeId, Deps deps, ChildFactory child, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      deps_(std::move(deps)),
      makeChild_(std::move(child)),
      stack_(new QStackedLayout(this)) {
  progressPage_ = makeOpeningPage(this);
  errorLabel_ = makeErrorPage(this);
  childPage_ = new QWidget(this);
  auto* childLayout = new QVBoxLayout(childPage_);
  childLayout->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(progressPage_);
  stack_->addWidget(errorLabel_);
  stack_->addWidget(childPage_);
  opened_ = std::make_shared<Opened>();
  QCoro::connect(prime(opened_), this, [] {});
}

PublicStoreBoundary::~PublicStoreBoundary() { forget(); }

void PublicStoreBoundary::setStoreId(const QString& storeId) {
  if (storeId == storeId_) return;
  forget();
  storeId_ = storeId;
  opened_ = std::make_shared<Opened>();
  QCoro::connect(prime(opened_), this, [] {});
}

void PublicStoreBoundary::forget() {
  delete child_;
  child_ = nullptr;
  providers_.reset();
  if (opened_) opened_->forgotten = true;
  opened_.reset();
}

QString PublicStoreBoundary::pageText() const {
  return stack_->currentWidget() == errorLabel_ ? errorLabel_->text() : QString();
}

bool PublicStoreBoundary::isOpen() const { return stack_->currentWidget() == childPage_; }

PublicStoreContext* PublicStoreBoundary::context() const { return opened_ ? opened_->context.get() : nullptr; }

QCoro::Task<> PublicStoreBoundary::prime(std::shared_ptr<Opened> opened) {
  QPointer<PublicStoreBoundary> self(this);
  stack_->setCurrentWidget(progressPage_);
  opened->storeId = storeId_;
  const QString boxName = QStringLiteral("store_%1_public").arg(storeId_);
  opened->box = deps_.openBox ? deps_.openBox(boxName) : box(boxName);
  if (!opened->box || !opened->box->isOpen()) {
    showError(QStringLiteral("Error loading store: the box %1 could not be opened").arg(boxName));
    co_return;
  }

  opened->context = std::make_unique<PublicStoreContext>(opened->box, opened->storeId, deps_.backend);
  QString failure;
  try {
    co_await opened->context->load();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self || opened->forgotten) co_return;
  if (!failure.isEmpty()) {
    showError(QStringLiteral("Error loading menu: ") + failure);
    co_return;
  }

  opened->orders = deps_.makeOrders ? deps_.makeOrders(opened->box, *opened->context, opened->storeId)
                                    : std::make_unique<OnlineOrderSession>(opened->box);
  const GuestOrderResult loaded = co_await opened->orders->load();
  if (!self || opened->forgotten) co_return;
  if (!loaded.ok()) {
    showError(QStringLiteral("Error initializing orders: ") + QString::fromStdString(loaded.message()));
    co_return;
  }
  showChild();
}

void PublicStoreBoundary::showError(const QString& text) {
  logw(kPublicStoreBoundaryTag, text);
  errorLabel_->setText(text);
  stack_->setCurrentWidget(errorLabel_);
  emit settled();
}

void PublicStoreBoundary::showChild() {
  Opened& o = *opened_;
  providers_ = std::make_unique<StoreProviders>();
  providers_->provide(*o.context);
  if (MenuSession* menu = o.context->menu()) providers_->provide(*menu);
  providers_->provide(*o.orders);
  if (makeChild_) {
    child_ = makeChild_(*providers_, childPage_);
    if (child_) childPage_->layout()->addWidget(child_);
  }
  stack_->setCurrentWidget(childPage_);
  emit settled();
}

}  // namespace kestrio
