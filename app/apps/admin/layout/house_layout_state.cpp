/*
 * Turns taps, drags and panel commands into changes of one session document and of the editor's
 * own selection. The document is a flat map from id to node; the nesting lives in the "subs" id
 * lists, where POS lists rooms and a room lists its elements, so adding or deleting has to change
 * the map and a list together. Such edits work on a copy from _nodes() and store it whole through
 * _set_nodes(), while single values go through _set_field(). Operations touching both write the
 * document first and call stateChanged() last, so the callback sees the final state.
 */
#include "app/apps/admin/layout/house_layout_state.h"

#include <algorithm>
#include <cmath>

#include "app/state/setting_session.h"

namespace kestrio {
namespace {

// Must stay equal to the literal in _pos_root(). It also serves as selectedId_ when the house
// itself is selected.
constexpr const char* kHouseRootId = "POS";

// A null node, a missing key and a value that is not a number, such as the text "0.5", all give
// the fallback. Callers pass 0 for positions and rotation and 0.1 for sizes.
double houseLayoutNumber(const Json* node, const char* key, double fallback) {
  if (!node || !node->is_object()) return fallback;
  auto it = node->find(key);
  return it != node->end() && it->is_number() ? it->get<double>() : fallback;
}

// A list of ids as text; numbers count by their text, anything else is left out.
std::vector<std::string> houseLayoutIdList(const Json* node) {
  std::vector<std::string> ids;
  if (!node || !node->is_object()) return ids;
  auto it = node->find("subs");
  if (it == node->end() || !it->is_array()) return ids;
  for (const Json& v : *it) {
    if (v.is_string())
      ids.push_back(v.get<std::string>());
    else if (v.is_number())
      ids.push_back(v.dump());
  }
  return ids;
}

// Ids are written as strings, so a list that held the number 7 holds "7" after its first edit, and
// entries that houseLayoutIdList left out are gone.
Json houseLayoutIdsJson(const std::vector<std::string>& ids) {
  Json list = Json::array();
  for (const std::string& id : ids) list.push_back(id);
  return list;
}

std::string houseLayoutTrim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(begin, end - begin + 1);
}

// Removes every occurrence; an id that is not in the list changes nothing.
void houseLayoutErase(std::vector<std::string>& ids, const std::string& id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

bool houseLayoutContains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Removes the first occurrence only, as the lists are edited one entry at a time.
bool houseLayoutEraseFirst(std::vector<std::string>& ids, const std::string& id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return false;
  ids.erase(it);
  return true;
}

}  // namespace

Json HouseLayoutState::_nodes() const {
  const Json& data = session_->curr({"data"});
  if (!data.is_object()) return Json::object();
  // A copy, so callers can change it freely and the session sees nothing until _set_nodes.
  Json nodes = data;
  for (auto& [id, node] : nodes.items()) {
    (void)id;
    // node refers into the copy. Making it a map here lets callers assign keys to any node without
    // checking its type first.
    if (!node.is_object()) node = Json::object();
  }
  return nodes;
}

// The result points into the session's document, so it is meant for reading up to the next write;
// _set_field fetches the node again after writing.
const Json* HouseLayoutState::_node(const std::string& id) const {
  const Json& data = session_->curr({"data"});
  if (!data.is_object()) return nullptr;
  auto it = data.find(id);
  if (it == data.end() || !it->is_object()) return nullptr;
  return &*it;
}

std::vector<std::string> HouseLayoutState::_room_ids() const { return houseLayoutIdList(_pos_root()); }

const Json* HouseLayoutState::_selected_node() const { return selectedId_ ? _node(*selectedId_) : nullptr; }

const Json* HouseLayoutState::_selected_room() const {
  // A current room whose node is gone gives null; the first room stands in only when no room is
  // current.
  if (currentRoomId_) return _node(*currentRoomId_);
  const std::vector<std::string> rooms = _room_ids();
  return rooms.empty() ? nullptr : _node(rooms.front());
}

// Gaps are filled: with r1 and r3 taken the result is r2, so the id of a deleted node can come
// back. nodes must already hold the ids handed out earlier in the same edit.
std::string HouseLayoutState::_generate_id(const std::string& prefix, const Json& nodes) {
  for (long n = 1;; ++n) {
    std::string id = prefix + std::to_string(n);
    if (!nodes.is_object() || !nodes.contains(id)) return id;
  }
}

void HouseLayoutState::_set_field(const std::string& id, const std::string& key, Json value) {
  // Has to be worked out before value is moved into the session.
  const bool squares = key == "shape" && value.is_string() && value.get<std::string>() == "circle";
  session_->set_curr({"data", id, key}, std::move(value));
  if (!squares) return;
  // Choosing a circle shrinks the box to its smaller side: 0.2 by 0.1 becomes 0.1 by 0.1. A
  // missing size counts as 0.1, and equal sides need no further write.
  const Json* node = _node(id);
  const double w = houseLayoutNumber(node, "w", 0.1), h = houseLayoutNumber(node, "h", 0.1);
  if (w == h) return;
  const double side = std::min(w, h);
  session_->set_curr({"data", id, "w"}, side);
  session_->set_curr({"data", id, "h"}, side);
}

void HouseLayoutState::_set_nodes(Json nodes) { session_->set_curr({"data"}, std::move(nodes)); }

void HouseLayoutState::_set_field_for_rooms_batch(const std::vector<std::string>& ids, const std::string& key,
                                                  const Json& value) {
  for (const std::string& id : ids) _set_field(id, key, value);
}

void HouseLayoutState::_set_field_for_elements_batch(const std::vector<std::string>& ids, const std::string& key,
                                                     const Json& value) {
  // Going through _set_field squares each element by its own box when the shape is a circle: 0.2
  // by 0.1 gets side 0.1, 0.3 by 0.05 gets side 0.05.
  for (const std::string& id : ids) _set_field(id, key, value);
}

void HouseLayoutState::_patch_position(const std::string& id, double dx, double dy) {
  // The sum is limited, not the distance: 0.95 moved by 0.1 stops at 1.0. A missing coordinate
  // starts from 0.
  _set_field(id, "x", std::clamp(houseLayoutNumber(_node(id), "x", 0) + dx, 0.0, 1.0));
  _set_field(id, "y", std::clamp(houseLayoutNumber(_node(id), "y", 0) + dy, 0.0, 1.0));
}

void HouseLayoutState::_patch_size(const std::string& id, double dw, double dh) {
  // The lower bound keeps a box from shrinking to nothing or turning negative: 0.05 reduced by
  // 0.04 gives 0.02, not 0.01.
  _set_field(id, "w", std::clamp(houseLayoutNumber(_node(id), "w", 0.1) + dw, 0.02, 1.0));
  _set_field(id, "h", std::clamp(houseLayoutNumber(_node(id), "h", 0.1) + dh, 0.02, 1.0));
}

void HouseLayoutState::_patch_rotation(const std::string& id, double delta) {
  // fmod keeps the sign of the sum, hence the shift below: 350 + 20 gives 10, while 10 - 30 gives
  // -20 and then 340.
  double r = std::fmod(houseLayoutNumber(_node(id), "rotation", 0) + delta, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative remainder rounds up to 360 when shifted.
  if (r >= 360.0) r = 0;
  _set_field(id, "rotation", r);
}

void HouseLayoutState::_on_room_tap(const std::string& id) {
  if (roomBatchMode_) {
    if (houseLayoutContains(selectedRoomIds_, id)) {
      // A second tap in batch mode takes the room out again. If it was the one in selectedId_, the
      // first remaining room takes over, or the house when none is left: tapping r1, r2, r2 ends
      // on r1.
      houseLayoutErase(selectedRoomIds_, id);
      if (selectedId_ == id)
        selectedId_ = selectedRoomIds_.empty() ? std::string(kHouseRootId) : selectedRoomIds_.front();
    } else {
      selectedRoomIds_.push_back(id);
      selectedId_ = id;
    }
  } else {
    selectedRoomIds_ = {id};
    selectedId_ = id;
  }
  stateChanged();
}

void HouseLayoutState::_on_element_tap(const std::string& id) {
  if (tableBatchMode_) {
    if (houseLayoutContains(selectedElementIds_, id)) {
      houseLayoutErase(selectedElementIds_, id);
      // Unlike with rooms, an emptied element selection leaves selectedId_ unset instead of
      // falling back to a parent.
      if (selectedId_ == id)
        selectedId_ = selectedElementIds_.empty() ? std::nullopt : std::optional(selectedElementIds_.front());
    } else {
      selectedElementIds_.push_back(id);
      selectedId_ = id;
    }
  } else {
    selectedElementIds_ = {id};
    selectedId_ = id;
  }
  stateChanged();
}

void HouseLayoutState::_add_rooms_from_names(const std::vector<std::string>& names) {
  // Without names nothing is written, so an empty document does not gain a root node.
  if (names.empty()) return;
  Json nodes = _nodes();
  // An existing root keeps its other fields; only its subs are replaced below.
  Json root = nodes.contains(kHouseRootId) ? nodes[kHouseRootId]
                                           : Json{{"name", "House"}, {"kind", "HOUSE"}, {"subs", Json::array()}};
  std::vector<std::string> subs = houseLayoutIdList(&root);
  for (const std::string& typed : names) {
    const std::string name = houseLayoutTrim(typed);
    if (name.empty()) continue;
    // nodes already holds the rooms added earlier in this loop, so two names in an empty document
    // get r1 and r2.
    const std::string id = _generate_id("r", nodes);
    // k counts the rooms listed so far, those of this request included.
    const double corner = 0.05 * static_cast<double>(subs.size() + 1);
    nodes[id] = Json{{"name", name},        {"kind", "ROOM"}, {"subs", Json::array()}, {"walls", Json::array()},
                     {"x", corner},         {"y", corner},    {"w", 0.3},               {"h", 0.3},
                     {"rotation", 0}};
    subs.push_back(id);
  }
  root["subs"] = houseLayoutIdsJson(subs);
  nodes[kHouseRootId] = std::move(root);
  _set_nodes(std::move(nodes));
}

void HouseLayoutState::_add_element_to_room(const std::string& kind) {
  const Json* room = _selected_room();
  if (!room) return;
  std::optional<std::string> roomId;
  for (const std::string& id : _room_ids()) {
    // Compares addresses: both pointers lead into the same document, so equal means the same node.
    // No write may come between fetching room and this loop.
    if (_node(id) == room) {
      roomId = id;
      break;
    }
  }
  // Reached when the current room has a node but the root does not list it.
  if (!roomId) roomId = currentRoomId_;
  if (!roomId || roomId->empty()) return;

  Json nodes = _nodes();
  Json roomCopy = *room;
  std::vector<std::string> subs = houseLayoutIdList(&roomCopy);
  const bool wall = kind == "WALL";
  const std::string id = _generate_id(wall ? "w" : "t", nodes);
  // Counts tables and walls together: in a room with two tables and one wall the next table is
  // "Table 4". The id is numbered separately, by what is free in nodes.
  const std::string number = std::to_string(subs.size() + 1);
  const double w = wall ? 0.3 : 0.1, h = wall ? 0.05 : 0.1;
  // x and y are the top left corner, so half the size is taken off to centre the box: a wall
  // starts at 0.35 and 0.475.
  nodes[id] = Json{{"name", (wall ? "Wall " : "Table ") + number},
                   {"kind", wall ? "WALL" : "TABLE"},
                   {"x", 0.5 - w / 2},
                   {"y", 0.5 - h / 2},
                   {"w", w},
                   {"h", h},
                   {"rotation", 0}};
  subs.push_back(id);
  roomCopy["subs"] = houseLayoutIdsJson(subs);
  nodes[*roomId] = std::move(roomCopy);
  _set_nodes(std::move(nodes));
  // The new element replaces the whole selection, also in batch mode, and is already in the
  // document when the callback runs.
  selectedElementIds_ = {id};
  selectedId_ = id;
  stateChanged();
}

void HouseLayoutState::_delete_room(const std::string& id) {
  Json nodes = _nodes();
  Json root = nodes.contains(kHouseRootId) ? nodes[kHouseRootId] : Json::object();
  std::vector<std::string> rooms = houseLayoutIdList(&root);
  if (houseLayoutEraseFirst(rooms, id)) root["subs"] = houseLayoutIdsJson(rooms);
  nodes[kHouseRootId] = std::move(root);
  if (nodes.contains(id)) {
    // The elements go too, since their ids were listed in this room. The loop runs over a separate
    // list of ids, so erasing from nodes does not disturb it.
    for (const std::string& child : houseLayoutIdList(&nodes[id])) nodes.erase(child);
    nodes.erase(id);
  }
  _set_nodes(std::move(nodes));

  houseLayoutErase(selectedRoomIds_, id);
  if (currentRoomId_ == id) {
    // Reads the session, so it must follow _set_nodes to leave out the deleted room.
    const std::vector<std::string> left = _room_ids();
    currentRoomId_ = left.empty() ? std::nullopt : std::optional(left.front());
  }
  if (selectedId_ == id) selectedId_ = selectedRoomIds_.empty() ? std::string(kHouseRootId) : selectedRoomIds_.front();
  // Deleting the last room leaves the room view nothing to show, so the editor returns to the
  // house.
  if (viewMode_ == HouseViewMode::room && !currentRoomId_) {
    viewMode_ = HouseViewMode::house;
    selectedId_ = kHouseRootId;
  }
  stateChanged();
}

void HouseLayoutState::_delete_element(const std::string& id) {
  Json nodes = _nodes();
  for (const std::string& roomId : _room_ids()) {
    if (!nodes.contains(roomId)) continue;
    std::vector<std::string> subs = houseLayoutIdList(&nodes[roomId]);
    // Goes on until a room lists the element; only that first list is edited. The node is erased
    // below even if no room lists it.
    if (!houseLayoutEraseFirst(subs, id)) continue;
    nodes[roomId]["subs"] = houseLayoutIdsJson(subs);
    break;
  }
  nodes.erase(id);
  _set_nodes(std::move(nodes));

  houseLayoutErase(selectedElementIds_, id);
  if (selectedId_ == id)
    selectedId_ = selectedElementIds_.empty() ? std::nullopt : std::optional(selectedElementIds_.front());
  stateChanged();
}

void HouseLayoutState::_set_room_batch_mode(bool on) {
  roomBatchMode_ = on;
  // Leaving batch mode keeps the first room picked, not the last: r1, r2 becomes r1. An empty list
  // leaves selectedId_ as it is.
  if (!on && !selectedRoomIds_.empty()) {
    selectedRoomIds_.resize(1);
    selectedId_ = selectedRoomIds_.front();
  }
  stateChanged();
}

void HouseLayoutState::_set_table_batch_mode(bool on) {
  tableBatchMode_ = on;
  if (!on && !selectedElementIds_.empty()) {
    selectedElementIds_.resize(1);
    selectedId_ = selectedElementIds_.front();
  }
  stateChanged();
}

void HouseLayoutState::_select_room(const std::string& id) {
  // Clamping writes to the document, so it is done before the view changes and the callback runs.
  // Clearing the elements below keeps ids of another room out of the new selection.
  _clamp_out_of_bounds_elements(id);
  viewMode_ = HouseViewMode::room;
  currentRoomId_ = id;
  selectedId_ = id;
  selectedElementIds_.clear();
  tableBatchMode_ = false;
  stateChanged();
}

void HouseLayoutState::_select_house() {
  _clamp_out_of_bounds_rooms();
  viewMode_ = HouseViewMode::house;
  selectedId_ = kHouseRootId;
  currentRoomId_.reset();
  // Both selections are dropped, but roomBatchMode_ keeps its value; only the table flag is reset.
  selectedRoomIds_.clear();
  selectedElementIds_.clear();
  tableBatchMode_ = false;
  stateChanged();
}

void HouseLayoutState::_clamp_out_of_bounds_elements(const std::string& roomId) {
  // A room without a node gives an empty list, so nothing is clamped.
  clampOutOfBounds(houseLayoutIdList(_node(roomId)));
}

void HouseLayoutState::_clamp_out_of_bounds_rooms() { clampOutOfBounds(_room_ids()); }

void HouseLayoutState::clampOutOfBounds(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const Json* node = _node(id);
    if (!node) continue;
    // Only the top left corner counts, and a missing coordinate reads as 0, which is inside. One
    // coordinate out of range resets both: 0.4 and 1.2 become 0 and 0. Nodes in range are not
    // written, so opening a view leaves them unchanged.
    const double x = houseLayoutNumber(node, "x", 0), y = houseLayoutNumber(node, "y", 0);
    // A value of exactly 1 lies past the edge: nothing of the box would show.
    if (x < 0 || x >= 1 || y < 0 || y >= 1) {
      _set_field(id, "x", 0);
      _set_field(id, "y", 0);
    }
  }
}

void HouseLayoutState::stateChanged() {
  // Calling an empty std::function throws, and the state can be used without a callback.
  if (onStateChanged_) onStateChanged_();
}

}  // namespace kestrio
