/*
 * Checks the fixed permission table directly through `PolicyService`, then through
 * `PermissionGate`, whose visible view has to follow the same answers.
 */
#include "app/services/access/policy_service.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "app/services/access/permission_gate.h"

namespace kestrio {
namespace {

// The refusals cover two separate causes: a known scope without the permission, as with "enter
// kds", and a scope that is not in the table at all.
TEST(PolicyService, FixedTable) {
  struct Case {
    const char* name;
    const char* scope;
    Permission permission;
    bool can;
  };
  const Case cases[] = {
      {"org view", "org:default", Permission("org.view"), true},
      {"org manage is not granted", "org:default", Permission("org.manage"), false},
      {"store manage", "org:default", Permission("store.manage"), true},
      {"enter orders", "store:demo", Permission::enterApp("orders"), true},
      {"enter inventory", "store:demo", Permission::enterApp("inventory"), true},
      {"exit orders", "store:demo", Permission("app.orders.exit"), true},
      {"enter kds", "store:demo", Permission::enterApp("kds"), false},
      {"scope outside the table", "org:*", Permission("org.view"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PolicyService::I().can(c.scope, c.permission), c.can);
  }
  EXPECT_EQ(Permission::exitApp().toString(), "Permission(app.orders.exit)");
  // Equality compares the text, so a permission built by a helper and one spelled out are
  // interchangeable as set entries.
  EXPECT_EQ(Permission::enterApp("orders"), Permission("app.orders.enter"));
}

TEST(PermissionGate, ShowsChildOnlyWhenGranted) {
  auto* settings = new QLabel("Organization Settings");
  auto* limited = new QLabel("You have limited org permissions.");
  // The gate owns the labels once they are passed in, so the test does not delete them.
  PermissionGate gate("org:*", Permission("org.manage"), settings, limited);
  // A child widget counts as visible only when its parent is shown, so the checks need this call.
  gate.show();
  EXPECT_FALSE(gate.granted());
  EXPECT_TRUE(limited->isVisible());
  EXPECT_FALSE(settings->isVisible());

  auto* child = new QLabel("in");
  // With no fallback given, the gate has to cope with a null view and still show the child.
  PermissionGate open("org:default", Permission("org.view"), child, nullptr);
  open.show();
  EXPECT_TRUE(open.granted());
  EXPECT_TRUE(child->isVisible());
}

}  // namespace
}  // namespace kestrio
