/*
 * Checks that registerAll fills the registry in its fixed order, that contains looks for the exact
 * name, and that a second call replaces the list, leaving ten entries and not twenty.
 */
#include "host/plugin_registry.h"

#include <gtest/gtest.h>

namespace kestrio::host {
namespace {

TEST(HostPluginRegistry, RegistersTheTenKindsInOrder) {
  HostPluginRegistry registry;
  registry.registerAll();
  QStringList names;
  for (const auto& e : registry.entries()) names << e.name;
  EXPECT_EQ(names, QStringList({"app_links", "window_frame", "charset_converter", "connectivity", "secure_storage",
                                "permissions", "printing", "screen_info", "url_launcher", "window_manager"}));
  EXPECT_TRUE(registry.contains("secure_storage"));
  EXPECT_FALSE(registry.contains("bluetooth"));
  registry.registerAll();  // registering again does not duplicate
  EXPECT_EQ(registry.entries().size(), 10);
}

}  // namespace
}  // namespace kestrio::host
