#pragma once
// The live pane's orders as an item model: today's open (or all) orders of the order
// session, by server when the workflow asks, sorted by daily number, with the counts
// per source and kind taken before the kind and source filters.
#include <map>
#include <string>

#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/ticket/recall_tile_model.h"

namespace kestrio {

class RecallLiveModel : public RecallTileModel {
  Q_OBJECT
 public:
  using RecallTileModel::RecallTileModel;

  // Rebuilds the rows; unchanged rows announce nothing.
  void update(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs);

  const std::string& shownSelection() const { return shown_; }
  const std::map<std::string, int>& sourceCounts() const { return sourceCounts_; }
  const std::map<std::string, int>& kindCounts() const { return kindCounts_; }

 private:
  std::string shown_;
  std::map<std::string, int> sourceCounts_, kindCounts_;
};

}  // namespace kestrio
