/*
 * Opens a store for a guest in steps and shows the page that fits: progress, error or the guest
 * pages. prime() opens the box, loads the context, then makes and loads the order session; any
 * failure ends in showError(), success in showChild(), and both emit settled(). What an opening
 * builds lives in an Opened shared by the boundary and the running coroutine. forget() marks it,
 * so an opening that resumes after a store change or after the boundary's end stops without
 * touching a page.
 */
#include "app/store/public_store_boundary.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/menu_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/store_providers.h"
#include "app/store/boundary_pages.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kPublicStoreBoundaryTag = QStringLiteral("PublicStoreBoundary");

// The guest client and what is built over it, shared by the boundary and its openings.
struct PublicStoreBoundaryGuestLink {
  // Declared first so that it is destroyed last: both backends below are built over this client.
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreBackend> store;
  std::unique_ptr<GuestOrderBackend> orders;
};

}  // namespace

PublicStoreBoundary::Deps PublicStoreBoundary::guestDeps(std::unique_ptr<supabase::SupabaseClient> client) {
  auto link = std::make_shared<PublicStoreBoundaryGuestLink>();
  link->client = std::move(client);
  link->store = makeSupabaseStoreBackend(*link->client);
  link->orders = makeSupabaseGuestOrderBackend(*link->client);
  GuestOrderBackend* orders = link->orders.get();
  supabase::SupabaseClient* guest = link->client.get();
  // The maker captures a bare pointer into the link; the link travels in the same Deps as keep,
  // and each opening takes its own share of it.
  return Deps{*link->store, {},
              [orders](std::shared_ptr<LocalBox> box, PublicStoreContext& context, const QString& storeId) {
                return std::make_unique<OnlineOrderSession>(std::move(box), context, *orders, storeId.toStdString());
              },
              link, guest};
}

struct PublicStoreBoundary::Opened {
  std::shared_ptr<void> keep;  // first in, last out: the rest is built over it
  QString storeId;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<GuestOrderSession> orders;
  // Set by forget() and read by prime() after each wait.
  bool forgotten = false;
};

PublicStoreBoundary::PublicStoreBoundary(QString storeId, Deps deps, ChildFactory child, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      deps_(std::move(deps)),
      makeChild_(std::move(child)),
      stack_(new QStackedLayout(this)) {
  progressPage_ = makeOpeningPage(this, QStringLiteral("Loading..."));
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

// Runs forget() while the members still exist; QWidget's own destructor would delete the guest
// pages only after the providers and the open store were gone.
PublicStoreBoundary::~PublicStoreBoundary() { forget(); }

void PublicStoreBoundary::setStoreId(const QString& storeId) {
  // The same id does nothing, even when its opening failed, so this is no way to retry.
  if (storeId == storeId_) return;
  forget();
  storeId_ = storeId;
  opened_ = std::make_shared<Opened>();
  QCoro::connect(prime(opened_), this, [] {});
}

void PublicStoreBoundary::forget() {
  // The order matters: the pages use the providers, and the providers refer to the context and
  // orders held by the opening.
  delete child_;
  child_ = nullptr;
  providers_.reset();
  if (opened_) opened_->forgotten = true;
  // Drops the boundary's share only. An opening still in flight holds another and releases the
  // rest when it resumes and ends.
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
  // The opening keeps its own copy of the id, since storeId_ may already name another store once a
  // wait is over.
  opened->storeId = storeId_;
  opened->keep = deps_.keep;
  const QString boxName = QStringLiteral("store_%1_public").arg(storeId_);
  // The store "st1" gets the box "store_st1_public".
  opened->box = deps_.openBox ? deps_.openBox(boxName) : box(boxName);
  if (!opened->box || !opened->box->isOpen()) {
    showError(QStringLiteral("Error loading store: the box %1 could not be opened").arg(boxName));
    co_return;
  }

  opened->context = std::make_unique<PublicStoreContext>(opened->box, opened->storeId, deps_.backend);
  // The message is kept until after the check below; showing it from the catch block could touch a
  // boundary destroyed during the wait.
  QString failure;
  try {
    co_await opened->context->load();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Both cases happen: the boundary may be gone, or it may be alive but on another store. If st1
  // is left for st2 while st1 loads, st1's coroutine resumes here, sees forgotten and returns,
  // leaving st2's pages alone.
  if (!self || opened->forgotten) co_return;
  if (!failure.isEmpty()) {
    showError(QStringLiteral("Error loading menu: ") + failure);
    co_return;
  }

  if (deps_.makeOrders) opened->orders = deps_.makeOrders(opened->box, *opened->context, opened->storeId);
  if (!opened->orders) {
    // Reached when there is no maker and also when the maker returns null.
    showError(QStringLiteral("Error initializing orders: no order session"));
    co_return;
  }
  const GuestOrderResult loaded = co_await opened->orders->load();
  // Checked again because this was a second wait, during which the store may have been left.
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
  // Still the opening prime() just finished: opened_ is replaced only after forget() has marked
  // the old one, and prime() returns early on that mark.
  Opened& o = *opened_;
  providers_ = std::make_unique<StoreProviders>();
  providers_->provide(*o.context);
  if (MenuSession* menu = o.context->menu()) providers_->provide(*menu);
  // Registered under the interface type for pages that work with any guest session; an online
  // session is registered under its own type as well.
  providers_->provide<GuestOrderSession>(*o.orders);
  if (auto* online = dynamic_cast<OnlineOrderSession*>(o.orders.get())) providers_->provide(*online);
  if (deps_.client) providers_->provide(*deps_.client);
  if (makeChild_) {
    child_ = makeChild_(*providers_, childPage_);
    // A factory may return null; the store then counts as open with an empty page.
    if (child_) childPage_->layout()->addWidget(child_);
  }
  stack_->setCurrentWidget(childPage_);
  // Emitted after the page has switched, so a listener that asks isOpen() gets true.
  emit settled();
}

}  // namespace kestrio
