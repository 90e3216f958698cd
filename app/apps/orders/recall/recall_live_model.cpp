#include "app/apps/orders/recall/recall_live_model.h"

namespace kestrio {

void RecallLiveModel::update(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs) {
  recall::LiveList list = recall::buildLiveList(orders, inputs);
  shown_ = std::move(list.shownSelection);
  sourceCounts_ = std::move(list.sourceCounts);
  kindCounts_ = std::move(list.kindCounts);
  setTiles(std::move(list.tiles));
}

}  // namespace kestrio
