#pragma once
// A modifier tree for the modifier editor's tests: "Milk" with two actions and five
// items, "Syrup" without actions or items, "Size" with one item; over the menu fixture.
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"

namespace kestrio::testing {

inline Json modEditFixtureData() {
  Json data = menuEditFixtureData();
  data["modifier"] = Json::parse(R"({
    "POS": {"id": "POS", "kind": "ROOT", "subs": ["mg1", "mg2", "mg3"]},
    "mg1": {"id": "mg1", "kind": "GROUP", "name": "Milk", "bg_color": "#ff5500", "min": 0, "max": 2,
            "actions": ["ma1", "ma2"], "subs": ["mi1", "mi2", "mi3", "mi4", "mi5"]},
    "mg2": {"id": "mg2", "kind": "GROUP", "name": "Syrup", "subs": []},
    "mg3": {"id": "mg3", "kind": "GROUP", "name": "Size", "subs": ["mi6"]},
    "ma1": {"id": "ma1", "kind": "ACTION", "name": "No"},
    "ma2": {"id": "ma2", "kind": "ACTION", "name": "Extra"},
    "mi1": {"id": "mi1", "kind": "ITEM", "name": "Oat", "prices": {"unit_price": {"price": "0.50"}}},
    "mi2": {"id": "mi2", "kind": "ITEM", "name": "Soy"},
    "mi3": {"id": "mi3", "kind": "ITEM", "name": "Almond"},
    "mi4": {"id": "mi4", "kind": "ITEM", "name": "Whole"},
    "mi5": {"id": "mi5", "kind": "ITEM", "name": "Skim"},
    "mi6": {"id": "mi6", "kind": "ITEM", "name": "Large", "unit_price": 2.5}
  })");
  return data;
}

}  // namespace kestrio::testing
