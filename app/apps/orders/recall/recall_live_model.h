#pragma once
// The live pane's orders as an item model: today's open (or all) orders of the order
// session, by server when the workflow asks, sorted by daily number, with the counts
// per source and kind taken before the kind and source filters.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/ticket/recall_tile_model.h"

namespace kestrio {

class RecallLiveModel : public RecallTileModel {
  Q_OBJECT
 public:
  using RecallTileModel::RecallTileModel;

  // Rebuilds the rows; unchanged rows announce nothing.
  void update(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs);
  // The same after only the `changed` orders changed (ids, sorted): the other orders'
  // tiles are taken from the last update. Other inputs than the last ones rebuild.
  void updateChanged(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs,
                     const std::vector<std::string>& changed);

  const std::string& shownSelection() const { return shown_; }
  const std::map<std::string, int>& sourceCounts() const { return sourceCounts_; }
  const std::map<std::string, int>& kindCounts() const { return kindCounts_; }

 private:
  // An order's tile and what the list sorts, counts and filters it by.
  struct Entry {
    RecallTileData tile;
    std::int64_t seq = 0;
    std::string kind, source;  // lower-cased
    bool shown = false;        // kept by the server filter
    unsigned seen = 0;
  };
  // `changed` none: every tile is made again.
  void apply(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs,
             const std::vector<std::string>* changed);

  std::string shown_;
  std::optional<recall::LiveInputs> built_;  // the inputs of the last update
  std::unordered_map<std::string, Entry> entries_;
  unsigned generation_ = 0;
  std::vector<std::string> rowIds_;  // the order of the rows
  std::map<std::string, int> sourceCounts_, kindCounts_;
};

}  // namespace kestrio
