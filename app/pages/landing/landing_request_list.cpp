/*
 * Builds a factory that puts a StoreRequestList on the landing page and joins the two by signals:
 * loaded rows flow into the list, while its reload and message requests flow back to the page. The
 * factory keeps a pointer to the client, which must outlive it and the lists it builds.
 */
#include "app/pages/landing/landing_request_list.h"

#include "app/pages/auth/page_snack.h"
#include "app/pages/requests/store_request_list.h"
#include "app/router/detached_task.h"

namespace kestrio {

LandingPage::RequestListFactory landingRequestList(supabase::SupabaseClient& client) {
  supabase::SupabaseClient* backend = &client;
  return [backend](LandingPage& page) -> QWidget* {
    auto* list = new StoreRequestList(backend, &page);
    QObject::connect(&page, &LandingPage::requestsLoaded, list, [list](const Json& rows, const Json& viewer) {
      StoreRequestViewer v;
      v.userId = QString::fromStdString(viewer.value("user_id", std::string()));
      v.isSuperAdmin = viewer.value("is_super_admin", false);
      v.orgs = viewer.value("orgs", Json::array());
      v.email = QString::fromStdString(viewer.value("email", std::string()));
      v.phone = QString::fromStdString(viewer.value("phone", std::string()));
      // The viewer goes in before the rows, so the list already knows whose view it is when the
      // rows arrive.
      list->setViewer(std::move(v));
      list->setRequests(rows);
    });
    QObject::connect(list, &StoreRequestList::reloadRequested, &page, [&page] { runDetached(page.loadUserData()); });
    QObject::connect(list, &StoreRequestList::messageRequested, &page,
                     [&page](const QString& text) { showPageSnack(&page, text); });
    return list;
  };
}

}  // namespace kestrio
