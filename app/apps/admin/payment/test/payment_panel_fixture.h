/*
 * Reaches the payment document through the shared admin fixture and hands panels a set of
 * dependencies whose snack callback records messages and durations for the test to read.
 */
#pragma once
// The payment tabs over an open store's documents, with the plain messages they show.
#include <QStringList>
#include <vector>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/payment/payment_panel_deps.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

struct PaymentPanelFixture {
  AdminPageFixture f;
  QStringList messages;
  std::vector<int> durations;

  PaymentSettingsSession& payment() { return f.context->documents().payment(); }
  UsersSettingsSession& users() { return f.context->documents().users(); }
  Json stored() { return payment().curr({"data"}); }
  PaymentPanelDeps deps(std::optional<QString> station = std::nullopt) {
    PaymentPanelDeps d;
    d.shell = f.shell.get();
    d.payment = &payment();
    d.users = &users();
    d.sync = f.sync.get();
    d.station = std::move(station);
    // Captures this, so the fixture must stay in place and outlive whatever holds these
    // dependencies; messages and durations grow together, index for index.
    d.snack = [this](const QString& message, int ms) {
      messages << message;
      durations.push_back(ms);
    };
    return d;
  }
};

}  // namespace kestrio
