/*
 * Drives the house layout state through its editing and selection methods and compares the
 * settings document and the selection with what is expected. The main test is a table: an entry
 * gives a starting document, an act that calls the state, and a check that reads the state and the
 * document afterwards. Helpers build houses of bare rooms and read child lists back as strings. A
 * fresh temporary store is opened for each entry, so ids, modes and selections do not carry over.
 * A second test covers documents holding odd values.
 */
#include "app/apps/admin/layout/house_layout_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "app/platform/local_box.h"
#include "app/state/house_settings_session.h"

namespace kestrio {
namespace {

// Member order matters here: members are built top down and destroyed bottom up. The folder must
// exist before the box file is opened in it, and the state must go before the session it was built
// on.
struct HouseStateFixture {
  explicit HouseStateFixture(Json data) {
    // Runs after the members are built, so the state meets the document as a later change. For
    // null nothing is written at all, which leaves the store as it was opened.
    if (!data.is_null()) session.set_curr({"data"}, std::move(data));
  }
  Json data() const { return session.curr({"data"}); }

  QTemporaryDir dir;
  HouseSettingsSession session{LocalBox::openFile(dir.filePath("house.db"), "house")};
  HouseLayoutState state{session};
};

// The rooms get no position, size or walls, so a test that needs those sets them itself. The
// argument order becomes the order of the root's subs, and the name of a room equals its id.
Json houseStateRooms(std::initializer_list<const char*> ids) {
  Json data = Json::object();
  Json subs = Json::array();
  for (const char* id : ids) {
    subs.push_back(id);
    data[id] = Json{{"name", id}, {"kind", "ROOM"}, {"subs", Json::array()}};
  }
  // Written after the loop because subs is copied into the node; an id pushed later would not
  // reach the root.
  data["POS"] = Json{{"name", "House"}, {"kind", "HOUSE"}, {"subs", subs}};
  return data;
}

// For nodes whose subs hold strings only: a number in the list makes get throw.
std::vector<std::string> houseStateSubs(const Json& node) {
  std::vector<std::string> ids;
  for (const Json& v : node["subs"]) ids.push_back(v.get<std::string>());
  return ids;
}

using HouseStateIds = std::vector<std::string>;

// Act may hold expectations of its own, for states that a later call in the same act changes
// again. Check sees just the end result.
struct HouseStateCase {
  const char* name;
  Json data;  // null: an empty document
  std::function<void(HouseLayoutState&)> act;
  std::function<void(const HouseLayoutState&, const Json& data)> check;
};

TEST(HouseLayoutState, Operations) {
  const HouseStateCase cases[] = {
      // Adding rooms.
      {"two rooms on an empty document create the root and step down the diagonal", nullptr,
       [](HouseLayoutState& s) { s._add_rooms_from_names({"Main Dining", "Patio"}); },
       [](const HouseLayoutState&, const Json& d) {
         // Whole-object equality: it fails on an extra key in the root as well as on a missing
         // one, and it fixes the order of subs.
         EXPECT_EQ(d["POS"], (Json{{"name", "House"}, {"kind", "HOUSE"}, {"subs", {"r1", "r2"}}}));
         EXPECT_EQ(d["r1"]["name"], "Main Dining");
         EXPECT_EQ(d["r1"]["kind"], "ROOM");
         EXPECT_EQ(d["r1"]["walls"], Json::array());
         // A new room sits at 0.05 times its place in the list on both axes, so the first is at
         // 0.05 and the second at 2 * 0.05 = 0.1.
         EXPECT_DOUBLE_EQ(d["r1"]["x"].get<double>(), 0.05);
         EXPECT_DOUBLE_EQ(d["r1"]["y"].get<double>(), 0.05);
         EXPECT_DOUBLE_EQ(d["r2"]["x"].get<double>(), 0.1);
         EXPECT_DOUBLE_EQ(d["r2"]["y"].get<double>(), 0.1);
         for (const char* id : {"r1", "r2"}) {
           EXPECT_DOUBLE_EQ(d[id]["w"].get<double>(), 0.3) << id;
           EXPECT_DOUBLE_EQ(d[id]["h"].get<double>(), 0.3) << id;
         }
       }},
      {"a free id below the highest is taken, placed by the rooms listed", houseStateRooms({"r1", "r3"}),
       [](HouseLayoutState& s) { s._add_rooms_from_names({"  Bar "}); },
       [](const HouseLayoutState&, const Json& d) {
         // The new id fills the gap between r1 and r3 but is appended, so the list order is the
         // order of adding and not the order of ids.
         EXPECT_EQ(houseStateSubs(d["POS"]), (HouseStateIds{"r1", "r3", "r2"}));
         // The name was given as "  Bar "; the blanks at both ends are dropped before it is
         // stored.
         EXPECT_EQ(d["r2"]["name"], "Bar");
         // The place comes from the count of rooms and not from the id: third in the list gives 3
         // * 0.05 = 0.15, although the id is r2.
         EXPECT_DOUBLE_EQ(d["r2"]["x"].get<double>(), 0.15);
       }},
      {"the twentieth room sits at 1 and is reset when the house is shown again", nullptr,
       [](HouseLayoutState& s) {
         std::vector<std::string> names;
         for (int i = 1; i <= 20; ++i) names.push_back("Room " + std::to_string(i));
         s._add_rooms_from_names(names);
         // 20 * 0.05 = 1.0, the first place in the diagonal that counts as out of bounds.
         EXPECT_DOUBLE_EQ(s._node("r20")->at("x").get<double>(), 1.0);
         s._select_room("r1");
         EXPECT_DOUBLE_EQ(s._node("r20")->at("x").get<double>(), 1.0);  // only the house check resets rooms
         s._select_house();
       },
       [](const HouseLayoutState&, const Json& d) {
         EXPECT_EQ(d["r20"]["x"], 0);
         EXPECT_EQ(d["r20"]["y"], 0);
         // 19 * 0.05 = 0.95 is still inside, so this room keeps its place while its neighbour goes
         // to 0, 0. The limit therefore lies above 0.95 and takes in 1 itself.
         EXPECT_DOUBLE_EQ(d["r19"]["x"].get<double>(), 0.95);
       }},
      // Adding tables and walls.
      {"a table in a room of two tables and a wall is the fourth, with the smallest free id",
       [] {
         Json d = houseStateRooms({"r1", "r2"});
         // The ids t1 and t3 are taken here and t4 in the other room, so a free id must be looked
         // for in the whole document and not just in this room.
         d["r1"]["subs"] = {"t1", "w1", "t3"};
         d["r2"]["subs"] = {"t4"};
         for (const char* id : {"t1", "t3", "t4", "w1"}) d[id] = Json{{"kind", id[0] == 'w' ? "WALL" : "TABLE"}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         s._select_room("r1");
         s._add_element_to_room("TABLE");
       },
       [](const HouseLayoutState& s, const Json& d) {
         EXPECT_EQ(houseStateSubs(d["r1"]), (HouseStateIds{"t1", "w1", "t3", "t2"}));
         // The number in the name is the count of children plus one, walls included: t1, w1 and t3
         // give "Table 4", while the id is t2. The place is (1 - 0.1) / 2 = 0.45, which centres
         // the box.
         EXPECT_EQ(d["t2"], (Json{{"name", "Table 4"},
                                  {"kind", "TABLE"},
                                  {"x", 0.45},
                                  {"y", 0.45},
                                  {"w", 0.1},
                                  {"h", 0.1},
                                  {"rotation", 0}}));
         EXPECT_EQ(s.selectedId(), "t2");
         EXPECT_EQ(s.selectedElementIds(), HouseStateIds{"t2"});
       }},
      {"a wall is centred by its own size", houseStateRooms({"r1"}),
       [](HouseLayoutState& s) {
         s._select_room("r1");
         s._add_element_to_room("WALL");
       },
       [](const HouseLayoutState&, const Json& d) {
         EXPECT_EQ(d["w1"]["name"], "Wall 1");
         // Centred means (1 - size) / 2 on each axis, so 0.35 belongs to a width of 0.3 and 0.475
         // to a height of 0.05. A table's 0.45 would put the wall off centre.
         EXPECT_DOUBLE_EQ(d["w1"]["x"].get<double>(), 0.35);
         EXPECT_DOUBLE_EQ(d["w1"]["y"].get<double>(), 0.475);
       }},
      {"adding without a room does nothing", nullptr, [](HouseLayoutState& s) { s._add_element_to_room("TABLE"); },
       [](const HouseLayoutState&, const Json& d) { EXPECT_TRUE(d.is_null() || d.empty()) << d.dump(); }},
      {"adding in table batch mode replaces the selection with the new table",
       [] {
         Json d = houseStateRooms({"r1"});
         d["r1"]["subs"] = {"t1", "t2"};
         d["t1"] = Json{{"kind", "TABLE"}};
         d["t2"] = Json{{"kind", "TABLE"}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         s._select_room("r1");
         s._set_table_batch_mode(true);
         s._on_element_tap("t1");
         s._on_element_tap("t2");
         // Two tables are selected at this point, so the check can tell replacing the selection
         // from adding to it.
         s._add_element_to_room("TABLE");
       },
       [](const HouseLayoutState& s, const Json&) {
         EXPECT_EQ(s.selectedElementIds(), HouseStateIds{"t3"});
         EXPECT_EQ(s.selectedId(), "t3");
         EXPECT_TRUE(s.tableBatchMode());
       }},
      // Out of bounds.
      {"an element dragged to the right edge is reset on the next opening of its room",
       [] {
         Json d = houseStateRooms({"r1"});
         d["r1"]["subs"] = {"t1"};
         d["t1"] = Json{{"kind", "TABLE"}, {"x", 0.5}, {"y", 0.3}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         s._select_room("r1");
         // The arguments are distances and not targets: 0.5 + 0.9 = 1.4, which is clamped to 1.0.
         // Clamping thus allows the very value that the next opening treats as out of bounds.
         s._patch_position("t1", 0.9, 0);
         EXPECT_EQ(s._node("t1")->at("x"), 1.0);
         s._select_house();
         EXPECT_EQ(s._node("t1")->at("x"), 1.0);  // the house check covers rooms only
         // Opening the room is what runs the check over its elements.
         s._select_room("r1");
       },
       [](const HouseLayoutState&, const Json& d) {
         EXPECT_EQ(d["t1"]["x"], 0);
         // The height was 0.3 and in range, yet it is reset too: one axis out of bounds moves the
         // element to 0, 0.
         EXPECT_EQ(d["t1"]["y"], 0);
       }},
      // Field writes.
      {"circle squares the box to its smaller side", houseStateRooms({"r1"}),
       [](HouseLayoutState& s) {
         // Both sides are written before the shape, because choosing the circle reads them at that
         // moment: min(0.2, 0.1) = 0.1 is then stored for both.
         s._set_field("r1", "w", 0.2);
         s._set_field("r1", "h", 0.1);
         s._set_field("r1", "shape", "circle");
       },
       [](const HouseLayoutState&, const Json& d) {
         EXPECT_EQ(d["r1"]["w"], 0.1);
         EXPECT_EQ(d["r1"]["h"], 0.1);
       }},
      {"circle on a node without a size writes only the shape", Json{{"t1", Json::object()}},
       [](HouseLayoutState& s) { s._set_field("t1", "shape", "circle"); },
       [](const HouseLayoutState&, const Json& d) { EXPECT_EQ(d["t1"], (Json{{"shape", "circle"}})); }},
      {"the rotate handle from 350 by 20 stores 10", Json{{"t1", {{"rotation", 350}}}},
       [](HouseLayoutState& s) { s._patch_rotation("t1", 20); },
       [](const HouseLayoutState&, const Json& d) { EXPECT_DOUBLE_EQ(d["t1"]["rotation"].get<double>(), 10); }},
      {"turning back below zero wraps round", Json{{"t1", Json::object()}},
       [](HouseLayoutState& s) { s._patch_rotation("t1", -30); },
       [](const HouseLayoutState&, const Json& d) { EXPECT_DOUBLE_EQ(d["t1"]["rotation"].get<double>(), 330); }},
      {"moves and resizes are clamped, absent values count as 0 and 0.1", Json{{"t1", Json::object()}},
       [](HouseLayoutState& s) {
         // The node has no values yet, so x is 0 - 0.2, clamped up to 0, and y is 0 + 0.25.
         s._patch_position("t1", -0.2, 0.25);
         // Sizes start from 0.1 when absent: 0.1 - 0.5 = -0.4 is raised to the minimum of 0.02,
         // and 0.1 + 2 = 2.1 is cut to 1.
         s._patch_size("t1", -0.5, 2);
       },
       [](const HouseLayoutState&, const Json& d) {
         EXPECT_EQ(d["t1"]["x"], 0.0);
         EXPECT_DOUBLE_EQ(d["t1"]["y"].get<double>(), 0.25);
         EXPECT_DOUBLE_EQ(d["t1"]["w"].get<double>(), 0.02);
         EXPECT_DOUBLE_EQ(d["t1"]["h"].get<double>(), 1.0);
       }},
      // Deleting.
      {"deleting a room removes its children and frees their ids",
       [] {
         Json d = houseStateRooms({"r1", "r2"});
         d["r1"]["subs"] = {"t1", "w1"};
         d["t1"] = Json{{"kind", "TABLE"}};
         d["w1"] = Json{{"kind", "WALL"}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         // Selects the room without opening it, so the deletion also has a selected id to move
         // back to the root.
         s._on_room_tap("r1");
         s._delete_room("r1");
       },
       [](const HouseLayoutState& s, const Json& d) {
         EXPECT_EQ(houseStateSubs(d["POS"]), HouseStateIds{"r2"});
         for (const char* id : {"r1", "t1", "w1"}) EXPECT_FALSE(d.contains(id)) << id;
         // Ids are not kept in reserve: with the nodes gone, the smallest number free for the
         // prefix is 1 again, even though r2 still exists.
         EXPECT_EQ(HouseLayoutState::_generate_id("t", d), "t1");
         EXPECT_EQ(HouseLayoutState::_generate_id("r", d), "r1");
         EXPECT_EQ(s.selectedId(), "POS");
       }},
      {"deleting the shown room returns to the house", houseStateRooms({"r1"}),
       [](HouseLayoutState& s) {
         // Opened and not merely tapped, so the deletion takes away the room the view is showing.
         // The view, the selected id and the current room must then change together.
         s._select_room("r1");
         s._delete_room("r1");
       },
       [](const HouseLayoutState& s, const Json&) {
         EXPECT_EQ(s.viewMode(), HouseViewMode::house);
         EXPECT_EQ(s.selectedId(), "POS");
         EXPECT_FALSE(s.currentRoomId());
       }},
      {"deleting the selected element in batch mode selects the first one left",
       [] {
         Json d = houseStateRooms({"r1"});
         d["r1"]["subs"] = {"t1", "t2"};
         d["t1"] = Json{{"kind", "TABLE"}};
         d["t2"] = Json{{"kind", "TABLE"}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         s._select_room("r1");
         s._set_table_batch_mode(true);
         s._on_element_tap("t1");
         s._on_element_tap("t2");
         // The table tapped last holds the selected id, so deleting it forces a new choice from
         // the tables still selected.
         s._delete_element("t2");
       },
       [](const HouseLayoutState& s, const Json& d) {
         EXPECT_EQ(s.selectedElementIds(), HouseStateIds{"t1"});
         EXPECT_EQ(s.selectedId(), "t1");
         EXPECT_EQ(houseStateSubs(d["r1"]), HouseStateIds{"t1"});
         EXPECT_FALSE(d.contains("t2"));
       }},
      // Selection and navigation.
      {"turning room batch off keeps the earliest selected room", houseStateRooms({"r1", "r2", "r3"}),
       [](HouseLayoutState& s) {
         s._set_room_batch_mode(true);
         // The taps go against the order of the ids, so keeping r3 shows that the earliest tap
         // counts and not the lowest id or the place in the list.
         s._on_room_tap("r3");
         s._on_room_tap("r1");
         s._set_room_batch_mode(false);
       },
       [](const HouseLayoutState& s, const Json&) {
         EXPECT_EQ(s.selectedRoomIds(), HouseStateIds{"r3"});
         EXPECT_EQ(s.selectedId(), "r3");
       }},
      {"a batch tap on a selected room takes it out, the selected id falls back to the root",
       houseStateRooms({"r1", "r2"}),
       [](HouseLayoutState& s) {
         s._set_room_batch_mode(true);
         s._on_room_tap("r1");
         // In batch mode a second tap is a toggle. It empties the selection, and the selected id
         // must not go on naming a room that is no longer selected.
         s._on_room_tap("r1");
       },
       [](const HouseLayoutState& s, const Json&) {
         EXPECT_TRUE(s.selectedRoomIds().empty());
         EXPECT_EQ(s.selectedId(), "POS");
       }},
      {"opening a room clears the element selection and table batch; returning keeps room batch",
       [] {
         Json d = houseStateRooms({"r1", "r2"});
         d["r1"]["subs"] = {"t1"};
         d["t1"] = Json{{"kind", "TABLE"}};
         return d;
       }(),
       [](HouseLayoutState& s) {
         s._set_room_batch_mode(true);
         s._on_room_tap("r1");
         s._open_room_from_house("r1");
         s._set_table_batch_mode(true);
         s._on_element_tap("t1");
         // Goes straight from one room to another, without passing through the house, with an
         // element selected and table batch on.
         s._select_room("r2");
         EXPECT_TRUE(s.selectedElementIds().empty());
         EXPECT_FALSE(s.tableBatchMode());
         EXPECT_EQ(s.selectedId(), "r2");
         // Switched on again because changing rooms has just turned it off; otherwise the return
         // to the house would have nothing to clear.
         s._set_table_batch_mode(true);
         s._select_house();
       },
       [](const HouseLayoutState& s, const Json&) {
         EXPECT_EQ(s.viewMode(), HouseViewMode::house);
         // Room batch mode outlives the visit to the rooms, but the rooms selected in it do not.
         EXPECT_TRUE(s.roomBatchMode());
         EXPECT_FALSE(s.tableBatchMode());
         EXPECT_TRUE(s.selectedRoomIds().empty());
         EXPECT_EQ(s.selectedId(), "POS");
         EXPECT_FALSE(s.currentRoomId());
       }},
  };
  // All entries share the same few lines below, so the trace adds the entry's name to a failure
  // message. The document is read after act has returned, so check sees the final writes.
  for (const HouseStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    HouseStateFixture f(c.data);
    c.act(f.state);
    c.check(f.state, f.data());
  }
}

TEST(HouseLayoutState, NodesReadNonMapsAsEmptyMapsAndSkipListedIdsWithoutNodes) {
  // Three irregularities at once: a listed id without a node, a number among the ids, and a node
  // that is not a map.
  HouseStateFixture f(Json{{"POS", {{"subs", {"r1", "gone", 7}}}}, {"r1", {{"kind", "ROOM"}}}, {"odd", 5}});
  EXPECT_EQ(f.state._nodes()["odd"], Json::object());
  // The list is passed on as it stands: the id without a node stays in, and the number 7 comes
  // back as the text "7".
  EXPECT_EQ(f.state._room_ids(), (HouseStateIds{"r1", "gone", "7"}));
  EXPECT_EQ(f.state._node("gone"), nullptr);
  // Nothing has been tapped, so r1 is the room chosen by default. Pointers are compared, so both
  // calls must lead to the same stored node and not to equal copies.
  EXPECT_EQ(f.state._selected_room(), f.state._node("r1"));
  // A listed id without a node is passed over by the out-of-bounds check.
  f.state._select_house();
  // Looking the id up must not create an entry for it, as indexing a JSON object by a new key
  // would.
  EXPECT_FALSE(f.data().contains("gone"));
}

}  // namespace
}  // namespace kestrio
