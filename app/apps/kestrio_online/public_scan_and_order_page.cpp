/*
 * Opens a store for a guest at a table or the counter and shows the ordering page once the store's
 * objects are ready. The boundary calls build() with its providers; build() hands the link's token
 * to the session, creates the code and payment clients the page borrows, and constructs the page
 * over them. From then on each change of the store context passes through applyTheme(), which
 * restyles the page when the theme's name differs. Destruction runs the other way, page before
 * clients.
 */
#include "app/apps/kestrio_online/public_scan_and_order_page.h"

#include <QVBoxLayout>

#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

// What the table page reaches through the guest's own client; it lives with the store's
// opening, as the client does.
struct PublicScanAndOrderPage::Guest {
  // Both stay null when the providers offer no client, and the page then receives null pointers.
  std::unique_ptr<SupabaseOneTimeCodeClient> codes;
  std::unique_ptr<GuestPaymentBackend> payments;
};

PublicScanAndOrderPage::PublicScanAndOrderPage(QString storeId, std::optional<QString> tableId,
                                               PublicStoreBoundary::Deps deps, Env env, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), tableId_(std::move(tableId)), env_(std::move(env)) {
  setObjectName(QStringLiteral("PublicScanAndOrderPage"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  boundary_ = new PublicStoreBoundary(
      storeId_, std::move(deps),
      [this](StoreProviders& providers, QWidget* parent) { return build(providers, parent); }, this);
  v->addWidget(boundary_);
}

// Members would be destroyed before the QWidget base deletes its children, so guest_ would go
// while the page still points into it. Deleting the boundary here reverses that.
PublicScanAndOrderPage::~PublicScanAndOrderPage() {
  // The page goes before the objects it borrows from the guest link.
  delete boundary_;
}

QWidget* PublicScanAndOrderPage::build(StoreProviders& providers, QWidget* parent) {
  auto* store = providers.read<PublicStoreContext>();
  auto* session = providers.read<OnlineOrderSession>();
  // Without a context or a session there is nothing to build over, and null goes back to the
  // boundary.
  if (!store || !session) return nullptr;
  // Tokens are set before the page exists, because its constructor already checks the table's
  // token and starts loading the table's order.
  if (tableId_ && !env_.tableToken.isEmpty())
    session->setTableToken(tableId_->toStdString(), env_.tableToken.toStdString());
  // The counter's link: its token goes with the counter's orders.
  if ((!tableId_ || tableId_->isEmpty()) && !env_.tableToken.isEmpty())
    session->setCounterToken(env_.tableToken.toStdString());
  guest_ = std::make_unique<Guest>();
  ScanAndOrderPage::Deps deps;
  if (auto* client = providers.read<supabase::SupabaseClient>()) {
    guest_->codes =
        std::make_unique<SupabaseOneTimeCodeClient>(*client, SupabaseOneTimeCodeClient::Accounts::newGuests);
    guest_->payments = makeSupabaseGuestPaymentBackend(*client);
    deps.currentUser = [client] { return client->auth().currentUser(); };
  }
  deps.codes = guest_->codes.get();
  deps.payments = guest_->payments.get();
  deps.publicWebBase = env_.publicWebBase;
  deps.websiteBase = env_.websiteBase;
  deps.go = env_.go;
  page_ = new ScanAndOrderPage(storeId_, tableId_, *session, *store, providers.read<MenuSession>(), std::move(deps),
                               parent);
  connect(store, &PublicStoreContext::changed, this, [this] { applyTheme(); });
  applyTheme();
  return page_;
}

void PublicScanAndOrderPage::applyTheme() {
  PublicStoreContext* store = boundary_->context();
  if (!store || !page_) return;
  const QString name = store->theme();
  // The context also signals changes that have nothing to do with the theme; comparing names keeps
  // those from restyling the whole page.
  if (name == themeName_) return;
  themeName_ = name;
  page_->applyTheme(name);
}

}  // namespace kestrio
