/*
 * Each order becomes an entry with its tile, sort number and lower-cased kind and source; entries
 * that pass the server filter are sorted, counted, then narrowed by kind and source into the rows
 * of the base model. Entries stay cached by order id between calls, so a partial update makes
 * tiles only for changed or new orders. Both public methods end in apply, which also saves the
 * inputs that decide whether the next partial update may use the cache.
 */
#include "app/apps/orders/recall/recall_live_model.h"

#include <QString>
#include <algorithm>

namespace kestrio {
namespace {

bool sameInputs(const recall::LiveInputs& a, const recall::LiveInputs& b) {
  return a.recallByServer == b.recallByServer && a.server == b.server && a.kind == b.kind && a.source == b.source &&
         a.ascending == b.ascending && a.selected == b.selected;
}

// A missing or non-text uuid gives the empty string, which apply takes as a sign that the list
// cannot be cached.
std::string idOf(const Json& order) {
  auto it = order.find("uuid");
  return it != order.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

}  // namespace

void RecallLiveModel::update(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs) {
  apply(orders, inputs, nullptr);
}

void RecallLiveModel::updateChanged(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs,
                                    const std::vector<std::string>& changed) {
  // Before the first update built_ is empty, so this too becomes a full rebuild.
  apply(orders, inputs, built_ && sameInputs(*built_, inputs) ? &changed : nullptr);
}

void RecallLiveModel::apply(const std::vector<const Json*>& orders, const recall::LiveInputs& inputs,
                            const std::vector<std::string>* changed) {
  // An order without an id cannot be kept by it: the list is made again in full.
  const bool allIds = std::all_of(orders.begin(), orders.end(), [](const Json* o) { return !o || !idOf(*o).empty(); });
  if (!changed || !allIds) entries_.clear();
  ++generation_;
  std::vector<std::pair<const std::string*, Entry*>> listed;
  listed.reserve(orders.size());
  std::vector<Entry> unnamed;
  // The room is reserved up front because listed keeps pointers into this vector, and growing it
  // would leave them dangling.
  unnamed.reserve(orders.size());
  for (const Json* order : orders) {
    if (!order) continue;
    const std::string id = idOf(*order);
    Entry* entry = nullptr;
    const std::string* key = nullptr;
    bool fresh = true;
    if (allIds) {
      auto [it, added] = entries_.try_emplace(id);
      // An id new to the cache is built even when changed does not name it. With A and B cached, a
      // list of A, B, C and changed holding B, tiles are made for B and C while A keeps its own.
      fresh = added || !changed || std::binary_search(changed->begin(), changed->end(), id);
      entry = &it->second;
      key = &it->first;
    } else {
      entry = &unnamed.emplace_back();
    }
    if (fresh) {
      entry->tile = tileFromOrder(*order);
      entry->seq = recall::seqValue(entry->tile.daily_seq);
      entry->kind = lower(entry->tile.kind);
      entry->source = lower(entry->tile.source);
    }
    // The server filter reads the order itself, which the tile does not carry.
    entry->shown = recall::shownFor(*order, inputs);
    entry->seen = generation_;
    if (entry->shown) listed.emplace_back(key ? key : &entry->tile.order_id, entry);
  }
  // Entries not stamped in this pass belong to orders that left the list. The pointers in listed
  // stay valid, as they lead only to stamped entries.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.seen == generation_ ? std::next(it) : entries_.erase(it);
  // Equal numbers keep the incoming order in both directions: 7, 12a, 12b sorted descending gives
  // 12a, 12b, 7.
  std::stable_sort(listed.begin(), listed.end(), [asc = inputs.ascending](const auto& a, const auto& b) {
    return asc ? a.second->seq < b.second->seq : a.second->seq > b.second->seq;
  });
  // An explicit selection wins even if its order is not listed. The fallback is the first order
  // before the kind and source filters, so it may have no row.
  if (inputs.selected)
    shown_ = *inputs.selected;
  else
    shown_ = listed.empty() ? std::string() : listed.front().second->tile.order_id;
  sourceCounts_.clear();
  kindCounts_.clear();
  std::vector<std::pair<const std::string*, Entry*>> rows;
  rows.reserve(listed.size());
  for (const auto& row : listed) {
    const Entry& e = *row.second;
    // Keys are lower-cased, so "Web" and "web" share one count; orders without a source or kind
    // are left out of that count.
    if (!e.tile.source.empty()) ++sourceCounts_[e.source];
    if (!e.tile.kind.empty()) ++kindCounts_[e.kind];
    if (inputs.kind && e.kind != *inputs.kind) continue;
    if (inputs.source && e.source != *inputs.source) continue;
    rows.push_back(row);
  }
  built_ = inputs;
  // The same rows in the same places: only the changed orders' rows are written.
  const bool sameRows = changed && allIds && rows.size() == rowIds_.size() &&
                        std::equal(rows.begin(), rows.end(), rowIds_.begin(),
                                   [](const auto& row, const std::string& id) { return *row.first == id; });
  if (sameRows) {
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (std::binary_search(changed->begin(), changed->end(), *rows[r].first))
        setTileAt(static_cast<int>(r), rows[r].second->tile);
    return;
  }
  std::vector<RecallTileData> tiles;
  tiles.reserve(rows.size());
  rowIds_.clear();
  for (const auto& row : rows) {
    tiles.push_back(row.second->tile);
    rowIds_.push_back(*row.first);
  }
  setTiles(std::move(tiles));
}

}  // namespace kestrio
