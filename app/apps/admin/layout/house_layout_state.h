#pragma once
// The floor-plan editor's state and operations over the "house" document, apart from
// the widgets: the view mode, the shown room, the selections and the batch flags, and
// every edit of rooms, tables and walls. Edits go to the session's current document in
// memory; only the page's save writes them to the box.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class SettingSession;

enum class HouseViewMode { house, room };

class HouseLayoutState {
 public:
  explicit HouseLayoutState(SettingSession& session) : session_(&session) {}

  // Called after every change of the editor's own state (selection, mode, flags); the
  // document's changes arrive through the session's own signal.
  void setOnStateChanged(std::function<void()> callback) { onStateChanged_ = std::move(callback); }

  HouseViewMode viewMode() const { return viewMode_; }
  const std::optional<std::string>& currentRoomId() const { return currentRoomId_; }
  const std::optional<std::string>& selectedId() const { return selectedId_; }
  const std::vector<std::string>& selectedRoomIds() const { return selectedRoomIds_; }
  const std::vector<std::string>& selectedElementIds() const { return selectedElementIds_; }
  bool roomBatchMode() const { return roomBatchMode_; }
  bool tableBatchMode() const { return tableBatchMode_; }

  // The document's data as id -> node map; a value that is not a map reads as an empty
  // map, a missing or non-map data as an empty map.
  Json _nodes() const;
  // The node, or null when there is none or it is not a map.
  const Json* _node(const std::string& id) const;
  const Json* _pos_root() const { return _node("POS"); }
  std::vector<std::string> _room_ids() const;
  const Json* _selected_node() const;
  // The current room's node, else the first room's; null without rooms.
  const Json* _selected_room() const;
  const SettingSession& session() const { return *session_; }
  // "<prefix><n>" with the smallest n >= 1 that is not a key of nodes.
  static std::string _generate_id(const std::string& prefix, const Json& nodes);

  // Writing primitives.
  void _set_field(const std::string& id, const std::string& key, Json value);
  void _set_nodes(Json nodes);
  void _set_field_for_rooms_batch(const std::vector<std::string>& ids, const std::string& key, const Json& value);
  void _set_field_for_elements_batch(const std::vector<std::string>& ids, const std::string& key, const Json& value);

  // What the canvases call, with distances as fractions of the canvas side.
  void _patch_position(const std::string& id, double dx, double dy);
  void _patch_size(const std::string& id, double dw, double dh);
  void _patch_rotation(const std::string& id, double delta);
  void _on_room_tap(const std::string& id);
  void _on_element_tap(const std::string& id);
  void _open_room_from_house(const std::string& id) { _select_room(id); }

  // What the inspector panel calls.
  void _add_rooms_from_names(const std::vector<std::string>& names);
  void _add_element_to_room(const std::string& kind);
  void _delete_room(const std::string& id);
  void _delete_element(const std::string& id);
  void _set_room_batch_mode(bool on);
  void _set_table_batch_mode(bool on);

  // Navigation.
  void _select_room(const std::string& id);
  void _select_house();

  void _clamp_out_of_bounds_elements(const std::string& roomId);
  void _clamp_out_of_bounds_rooms();

 private:
  void stateChanged();
  void clampOutOfBounds(const std::vector<std::string>& ids);

  SettingSession* session_;
  std::function<void()> onStateChanged_;
  HouseViewMode viewMode_ = HouseViewMode::house;
  std::optional<std::string> currentRoomId_;
  std::optional<std::string> selectedId_;
  std::vector<std::string> selectedRoomIds_;
  std::vector<std::string> selectedElementIds_;
  bool roomBatchMode_ = false;
  bool tableBatchMode_ = false;
};

}  // namespace kestrio
