#pragma once
#include "kestrio/host_api.h"

namespace kestrio::host {

// The native facilities the host registers for the module, in registration order.
class HostPluginRegistry final : public PluginRegistry {
 public:
  // Registers the ten kinds in their fixed order.
  void registerAll();
  QList<PluginEntry> entries() const override { return entries_; }
  bool contains(const QString& name) const override;

 private:
  QList<PluginEntry> entries_;
};

}  // namespace kestrio::host
