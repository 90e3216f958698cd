/*
 * Checks the routing through its two public functions, mostly with tables of small orders. The
 * item and mod helpers build the JSON, and summary flattens the groups into one string, so a
 * single comparison covers destinations, their order, the lines and their modifiers. Counts do not
 * show in that string, so the grouping test builds its own text from names and counts.
 */
#include "app/services/kitchen/kitchen_routing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrio::kitchen {
namespace {

// The uuid doubles as the name, so a letter in an expected string identifies the line.
Json item(const char* uuid, Json kitchens, const char* status = "PENDING") {
  return Json{{"uuid", uuid}, {"kind", "ITEM"}, {"name", uuid}, {"status", status}, {"kitchen", std::move(kitchens)}};
}
// Without kitchens no `printer` map is written, which leaves the modifier unrouted unless it is a
// sub-modifier following a routed one.
Json mod(const char* name, Json kitchens = Json::array(), bool sub = false) {
  Json m = {{"name", name}, {"status", "PENDING"}};
  if (!kitchens.empty()) m["printer"] = {{"kitchen", std::move(kitchens)}};
  if (sub) m["sub_mod"] = true;
  return m;
}

// "kitchen: name[mod,mod] name[...]" per destination, separated by " | ".
std::string summary(const std::vector<RouteGroup>& groups) {
  std::string out;
  for (const RouteGroup& g : groups) {
    if (!out.empty()) out += " | ";
    out += g.name + ":";
    for (const Json& line : g.lines) {
      out += " " + line.value("name", std::string());
      // The uuid tells an order's own separator, such as (S), from one the append step made, such
      // as (sep_0_3).
      if (line.value("kind", std::string()) == "SEPARATOR") out += "(" + line.value("uuid", std::string()) + ")";
      // Item copies are given a `subs` list even when it is empty and so show "[]"; notes and
      // separators are passed on as they came and show no brackets.
      if (line.contains("subs")) {
        out += "[";
        bool first = true;
        for (const Json& m : line["subs"]) {
          out += (first ? "" : ",") + m.value("name", std::string());
          first = false;
        }
        out += "]";
      }
    }
  }
  return out;
}

TEST(KitchenRouting, RoutesLinesAndModifiersToTheirKitchens) {
  struct Case {
    const char* name;
    Json details;
    const char* expected;
  };
  // Between them these cover the ways a modifier finds its place: m1 and m2 name K2, s1 follows m1
  // as a sub-modifier, and p1 has no destination and stays with the line.
  Json m1 = mod("m1", {"K2"}), s1 = mod("s1", {}, true), m2 = mod("m2", {"K2"}), p1 = mod("p1");
  Json mixed = item("L", {"K1"});
  mixed["subs"] = {m1, s1, m2, p1};
  Json mixedCut = mixed;
  mixedCut["indi_cut"] = true;
  Json mixedCutAsText = mixed;
  mixedCutAsText["indi_cut"] = "true";
  Json noUnrouted = item("L", {"K1"});
  noUnrouted["subs"] = {m1, s1, m2};
  Json sep = {{"uuid", "S"}, {"kind", "SEPARATOR"}, {"name", "--"}};
  // K9 appears in no expected string, because a note's own kitchen list is not read; it goes where
  // the last item line went.
  Json note = {{"uuid", "N"}, {"kind", "NOTE"}, {"name", "note"}, {"kitchen", {"K9"}}};
  Json sentWithNew = item("P", {"K1", "K3"}, "PLACED");
  // The placed modifier names K2, so K2 would show up in the results if modifiers already sent
  // were routed again without kitchen_saver.
  Json placedMod = mod("old", {"K2"});
  placedMod["status"] = "PLACED";
  sentWithNew["subs"] = {placedMod, mod("new", {"K2"})};
  Json sent = item("P", {"K1"}, "PLACED");
  sent["subs"] = {placedMod};
  // Built from the sent line, which alone gives no output, so the flag is what brings back both
  // the line and its placed modifier. K1 has no modifier of its own and gets P[], K2 gets P[old].
  Json saver = sent;
  saver["kitchen_saver"] = true;
  saver["kitchen"] = {"K1", "K2"};
  Json voidMod = mod("gone", {"K2"});
  voidMod["status"] = "VOID";
  Json withVoidMod = item("V", {"K1"});
  withVoidMod["subs"] = {voidMod};
  // With no status and no printer map, this note depends on the routed modifier before it to reach
  // K2.
  Json noteMod = {{"name", "nm"}, {"kind", "NOTE"}};
  Json noteAfterRouted = item("T", {"K1"});
  noteAfterRouted["subs"] = {mod("r", {"K2"}), noteMod};

  // In the mixed cases K2 comes before K1 although the line belongs to K1, since copies for routed
  // modifiers are made before those for the line's own kitchens.
  const std::vector<Case> cases = {
      {"no details", Json::array(), ""},
      {"a new line without modifiers", Json::array({item("A", {"Grill"})}), "Grill: A[]"},
      {"unrouted line", Json::array({item("A", Json::array())}), ""},
      {"skipped statuses keep the last kitchens",
       Json::array({item("A", {"K1"}), item("H", {"K2"}, "HOLD"), item("X", {"K2"}, "VOID"),
                    item("Y", {"K2"}, "SCHEDULED"), note}),
       "K1: A[] note"},
      {"modifiers without indi_cut", Json::array({mixed}), "K2: L[m1,s1,m2,p1] | K1: L[p1]"},
      {"modifiers with indi_cut", Json::array({mixedCut}), "K2: L[m1,s1] L[m2] | K1: L[p1]"},
      {"indi_cut as text is off", Json::array({mixedCutAsText}), "K2: L[m1,s1,m2,p1] | K1: L[p1]"},
      {"only routed modifiers leave the own kitchen out", Json::array({noUnrouted}), "K2: L[m1,s1,m2]"},
      {"separator between one kitchen's lines",
       Json::array({item("A", {"K1"}), item("B", {"K2"}), sep, item("C", {"K1"})}),
       "K1: A[] ---------(sep_0_3) C[] | K2: B[] --(S)"},
      {"note before any routed line is dropped", Json::array({note, item("A", {"K1"}), note}), "K1: A[] note"},
      {"chaser on the line's own kitchens only", Json::array({sentWithNew}),
       "K1: !!! CHASER !!! P[new] | K3: !!! CHASER !!! P[new]"},
      {"sent line without new modifiers", Json::array({sent}), ""},
      {"kitchen_saver prints again with each kitchen's modifiers", Json::array({saver}), "K1: P[] | K2: P[old]"},
      {"void modifiers are dropped", Json::array({withVoidMod}), "K1: V[]"},
      {"a note modifier follows the last routed modifier", Json::array({noteAfterRouted}), "K2: T[r,nm]"},
  };
  for (const Case& c : cases) {
    // The copy is taken before the call so that a change to the input would show in the second
    // check.
    const Json before = c.details;
    EXPECT_EQ(summary(routeDetails(c.details, kKitchenKeys)), c.expected) << c.name;
    EXPECT_EQ(c.details, before) << c.name << ": the order is not modified";
  }
}

TEST(KitchenRouting, StationRoutingReadsKdsKeysAndAddsNoSeparators) {
  Json a = {{"uuid", "A"}, {"name", "A"}, {"kitchen", {"K1"}}, {"kds", {"S1", "S2"}}};
  Json b = {{"uuid", "B"}, {"name", "B"}, {"kds", {"S2"}}};
  // The modifier names K2 for printers and, from the next line on, S3 for stations. Station keys
  // read the S3 list, and as no modifier is left unrouted, S1 gets no copy of C.
  Json c = {{"uuid", "C"}, {"name", "C"}, {"kds", {"S1"}}, {"subs", {mod("m", {"K2"})}}};
  c["subs"][0]["printer"]["kds"] = {"S3"};
  // The bare 7 is skipped here, where kitchen keys would throw. The separator goes to S2 alone, as
  // B was the last item line, and S1 gets none made for it.
  const Json details = {a, b, Json{{"uuid", "S"}, {"kind", "SEPARATOR"}, {"name", "--"}}, 7, c};
  EXPECT_EQ(summary(routeDetails(details, kKdsKeys)), "S1: A[] | S2: A[] B[] --(S) | S3: C[m]");
  EXPECT_EQ(summary(routeDetails(Json::array({a}), kKitchenKeys)), "K1: A[]");
}

TEST(KitchenRouting, AutoGroupMergesPlainLinesOfOneItemPerKitchen) {
  auto line = [](const char* uuid, const char* itemId, Json count, Json kitchens, Json subs = Json::array()) {
    Json l = item(uuid, std::move(kitchens));
    l["item_id"] = itemId;
    // A null count leaves the field out, to cover a line without one: it counts as 1, so "1" and a
    // missing count give A2.
    if (!count.is_null()) l["count"] = std::move(count);
    l["subs"] = std::move(subs);
    return l;
  };
  // This separator lands in K1 directly, so the list already ends in one when B arrives and no
  // second is added; it also stops the search for a line to merge with.
  const Json sep = Json{{"uuid", "s"}, {"kind", "SEPARATOR"}, {"name", "---"}};
  struct Case {
    const char* name;
    Json details;
    const char* expected;  // name and count of each K1 line; "+" marks a grouped one
  } cases[] = {
      {"two plain lines", Json::array({line("A", "i1", "1", {"K1"}), line("B", "i1", nullptr, {"K1"})}), "A2+"},
      {"counts add as numbers", Json::array({line("A", "i1", "1.5", {"K1"}), line("B", "i1", "2", {"K1"})}), "A3.5+"},
      {"unparsable count is one", Json::array({line("A", "i1", "x", {"K1"}), line("B", "i1", "2", {"K1"})}), "A3+"},
      {"another item stays apart", Json::array({line("A", "i1", "1", {"K1"}), line("B", "i2", "1", {"K1"})}),
       "A1 B1"},
      {"a line with modifiers stays apart",
       Json::array({line("A", "i1", "1", {"K1"}), line("B", "i1", "1", {"K1"}, Json::array({mod("m")}))}), "A1 B1"},
      {"an earlier line with modifiers takes nothing",
       Json::array({line("A", "i1", "1", {"K1"}, Json::array({mod("m")})), line("B", "i1", "1", {"K1"})}), "A1 B1"},
      {"past a separator stays apart", Json::array({line("A", "i1", "1", {"K1"}), sep, line("B", "i1", "1", {"K1"})}),
       "A1 ---0 B1"},
      {"other lines between still merge",
       Json::array({line("A", "i1", "1", {"K1"}), line("C", "i2", "1", {"K1"}), line("B", "i1", "1", {"K1"})}),
       "A2+ C1"},
  };
  // Grouping is asked for by kitchen name, so one order can merge in K1 and stay apart in K2.
  const AutoGroup onlyK1 = [](const std::string& kitchen) { return kitchen == "K1"; };
  for (const Case& c : cases) {
    std::string shown;
    for (const RouteGroup& g : routeDetails(c.details, kKitchenKeys, onlyK1)) {
      if (g.name != "K1") continue;
      for (const Json& l : g.lines) {
        if (!shown.empty()) shown += " ";
        // Reading the count as a string relies on merged counts being written back as text. A
        // separator has no count and shows as "---0".
        shown += l.value("name", std::string()) + l.value("count", std::string("0"));
        if (l.value("grouped", false)) shown += "+";
      }
    }
    EXPECT_EQ(shown, c.expected) << c.name;
  }
  // Without the option, or for another kitchen, nothing merges.
  const Json both = Json::array({line("A", "i1", "1", {"K1", "K2"}), line("B", "i1", "1", {"K1", "K2"})});
  EXPECT_EQ(summary(routeDetails(both, kKitchenKeys)), "K1: A[] B[] | K2: A[] B[]");
  // K1 drops B because A took its count, while K2 keeps both lines of the same order.
  EXPECT_EQ(summary(routeDetails(both, kKitchenKeys, onlyK1)), "K1: A[] | K2: A[] B[]");
}

TEST(KitchenRouting, MalformedLinesFailTheWholeRouting) {
  // Each entry breaks one level of the structure: the line, its kitchens, its modifiers, a
  // modifier's kitchens and the list itself. Kitchen keys are used because station keys would skip
  // the first.
  const std::vector<std::pair<const char*, Json>> cases = {
      {"line not a map", Json::array({3})},
      {"kitchen not a list", Json::array({Json{{"kitchen", "K1"}}})},
      {"subs not a list", Json::array({Json{{"kitchen", {"K1"}}, {"subs", Json::object()}}})},
      {"modifier kitchens not a list",
       Json::array({Json{{"kitchen", {"K1"}}, {"subs", {Json{{"printer", {{"kitchen", "K2"}}}}}}}})},
      {"details not a list", Json::object()},
  };
  for (const auto& [name, details] : cases) EXPECT_THROW(routeDetails(details, kKitchenKeys), std::runtime_error) << name;
}

TEST(KitchenRouting, UnroutedLinesAreThosePendingItemsThatReachNoKitchenAndNoStation) {
  const Destination kitchens = [](const std::string& n) { return n == "Grill"; };
  const Destination stations = [](const std::string& n) { return n == "Line"; };
  Json byStation = item("ramen", Json::array());
  // The empty kitchen list makes the printer routing come back with nothing, so this line counts
  // as routed through the station keys alone.
  byStation["kds"] = Json::array({"Line"});
  Json byModifier = item("salad", Json::array());
  // The line has no kitchen of its own, yet the modifier's copy carries it to Grill, which is
  // enough.
  byModifier["subs"] = Json::array({mod("grilled chicken", Json::array({"Grill"}))});
  Json toUnknownStation = item("mochi", Json::array());
  toUnknownStation["kds"] = Json::array({"Dessert"});
  const Json details = Json::array({
      item("burger", Json::array({"Grill"})),  // its kitchen
      byStation,                               // a display station only
      byModifier,                              // its modifier's kitchen takes the line
      item("noodles", Json::array()),          // nowhere
      item("soup", Json::array({"Bar"})),      // a kitchen with no printer
      toUnknownStation,                        // a station the store does not have
      item("sent", Json::array(), "PLACED"),   // already out: not this send's
      item("held", Json::array(), "HOLD"),
      Json{{"kind", "NOTE"}, {"name", "no onions"}},
  });
  std::vector<std::string> names;
  for (const UnroutedLine& l : unroutedLines(details, kitchens, stations)) names.push_back(l.uuid);
  // The uuids come back in order of the lines; soup and mochi do have destinations, but the
  // callbacks accept neither Bar nor Dessert.
  EXPECT_EQ(names, (std::vector<std::string>{"noodles", "soup", "mochi"}));
  // A line of the wrong shape is left to the routing, which reports it.
  Json broken = item("broken", Json::array());
  // Text in place of a list makes the routing throw, which counts as reaching a destination, so
  // the line is not reported here.
  broken["kitchen"] = "Grill";
  EXPECT_TRUE(unroutedLines(Json::array({broken}), kitchens, stations).empty());
}

}  // namespace
}  // namespace kestrio::kitchen
