/*
 * Sorts an order's lines into one list of copies per destination, and finds lines that would reach
 * none. A Router walks the lines once, in order: routeLine splits the modifiers by destination and
 * picks the copies to make, append adds separators or merges counts, and Groups holds the lists.
 * Earlier lines affect later ones through the last kitchens and the remembered positions, so a
 * Router serves one run and gives its groups away at the end. unroutedLines puts single lines
 * through the same routing.
 */
#include "app/services/kitchen/kitchen_routing.h"

#include <stdexcept>
#include <unordered_map>

namespace kestrio::kitchen {
namespace {

std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// A missing key and a non-map both give the shared null, so lookups nest without checks. The
// result refers into the map, which must outlive it.
const Json& field(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

// Only a JSON true counts; the text "true" leaves the flag off.
bool flag(const Json& map, const char* key) {
  const Json& v = field(map, key);
  return v.is_boolean() && v.get<bool>();
}

// Null means no destinations, but any other non-list throws: a name written as plain text is not
// read as a list of one.
std::vector<std::string> names(const Json& value, const char* what) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) throw std::runtime_error(std::string("routing: ") + what + " is not a list");
  out.reserve(value.size());
  for (const Json& v : value) out.push_back(textOf(v));
  return out;
}

// Destination lists in first-use order.
class Groups {
 public:
  // The reference points into a vector that may move when a new name is added, so use it before
  // asking for another list.
  Json& listFor(const std::string& name) {
    auto it = index_.find(name);
    if (it != index_.end()) return groups_[it->second].lines;
    index_.emplace(name, groups_.size());
    groups_.push_back(RouteGroup{name, Json::array()});
    return groups_.back().lines;
  }
  bool has(const std::string& name) const { return index_.count(name) != 0; }
  std::vector<RouteGroup> take() { return std::move(groups_); }

 private:
  std::vector<RouteGroup> groups_;
  std::unordered_map<std::string, size_t> index_;
};

class Router {
 public:
  Router(const Json& details, const RoutingKeys& keys, const AutoGroup& autoGroup)
      : details_(details), keys_(keys), autoGroup_(autoGroup) {}

  std::vector<RouteGroup> run() {
    for (size_t i = 0; i < details_.size(); ++i) {
      // append measures the gap between two lines by this index, so it is set before routing;
      // skipped entries count too.
      pos_ = i;
      const Json& line = details_[i];
      if (!line.is_object()) {
        if (keys_.skipNonMaps) continue;
        throw std::runtime_error("routing: a line is not a map");
      }
      routeLine(line);
    }
    return groups_.take();
  }

 private:
  // The cases are tried in a fixed order and each returns, so the earlier one wins: a placed line
  // with kitchens of its own, kitchen_saver and new modifiers gives a chaser, not a reprint.
  void routeLine(const Json& line) {
    const std::string kind = textOf(field(line, "kind"));
    if (kind == "SEPARATOR" || kind == "NOTE") {
      // Separators and notes follow the last routed item line; a note before any such
      // line has nowhere to go.
      for (const std::string& k : lastKitchens_) groups_.listFor(k).push_back(line);
      return;
    }
    const std::string status = textOf(field(line, "status"));
    // Leaving before the destinations are read keeps lastKitchens_ unchanged: a note after a held
    // K2 line still follows the K1 line before it.
    if (status == "VOID" || status == "SCHEDULED" || status == "HOLD") return;

    const std::vector<std::string> own = names(field(line, keys_.lineKey.c_str()), keys_.lineKey.c_str());
    const bool placed = status == "PLACED";
    const bool saver = flag(line, "kitchen_saver");
    const bool cut = flag(line, "indi_cut");

    Json newMods = Json::array();
    Json unrouted = Json::array();
    // Routed modifiers per destination, in first-use order.
    std::vector<std::pair<std::string, Json>> routed;
    auto routedFor = [&routed](const std::string& k) -> Json& {
      for (auto& [name, list] : routed)
        if (name == k) return list;
      routed.emplace_back(k, Json::array());
      return routed.back().second;
    };
    std::vector<std::string> lastModKitchens;

    const Json& subs = field(line, "subs");
    if (!subs.is_null() && !subs.is_array()) throw std::runtime_error("routing: subs is not a list");
    if (subs.is_array()) {
      for (const Json& mod : subs) {
        const std::string modStatus = textOf(field(mod, "status"));
        if (modStatus == "VOID") continue;
        // Collected before any destination is looked at, since a chaser shows new modifiers
        // whatever kitchen they name.
        if (placed && modStatus != "PLACED") newMods.push_back(mod);
        if (modStatus == "PLACED" && !saver) continue;
        const std::vector<std::string> modKitchens =
            names(field(field(mod, "printer"), keys_.modKey.c_str()), "a modifier's destinations");
        if (!modKitchens.empty()) {
          for (const std::string& k : modKitchens) routedFor(k).push_back(mod);
          lastModKitchens = modKitchens;
          continue;
        }
        // A note or sub-modifier without destinations joins the last modifier that had some: after
        // m1 for K2, the sub-modifier s1 goes to K2 as well.
        const bool follows = textOf(field(mod, "kind")) == "NOTE" || flag(mod, "sub_mod");
        if (follows && !lastModKitchens.empty()) {
          for (const std::string& k : lastModKitchens) routedFor(k).push_back(mod);
        } else {
          unrouted.push_back(mod);
        }
      }
    }
    if (!own.empty()) lastKitchens_ = own;

    if (placed && !newMods.empty() && !own.empty()) {
      Json chaser = line;
      chaser["name"] = "!!! CHASER !!! " + textOf(field(line, "name"));
      chaser["subs"] = newMods;
      for (const std::string& k : own) append(k, chaser);
      return;
    }
    if (placed && !saver) return;
    // A reprint gives each of the line's own kitchens just the modifiers routed to it, and an
    // empty list where there are none.
    if (saver && !own.empty()) {
      for (const std::string& k : own) {
        Json copy = line;
        Json mods = Json::array();
        for (auto& [name, list] : routed)
          if (name == k) mods = list;
        copy["subs"] = std::move(mods);
        append(k, copy);
      }
      return;
    }
    // Uncut, a destination gets its routed modifiers plus all unrouted ones. For a K1 line with m1
    // and m2 for K2 and a plain p1, K2 gets [m1,m2,p1] and K1 gets [p1].
    if (!cut || routed.empty()) {
      for (auto& [k, list] : routed) {
        Json copy = line;
        Json mods = list;
        for (const Json& m : unrouted) mods.push_back(m);
        copy["subs"] = std::move(mods);
        append(k, copy);
      }
      if (!routed.empty() && unrouted.empty()) return;
      for (const std::string& k : own) {
        Json copy = line;
        copy["subs"] = unrouted;
        append(k, copy);
      }
      return;
    }
    // Each routed modifier prints on a ticket of its own, with the sub-modifiers and
    // notes that belong to it.
    for (auto& [k, list] : routed) {
      // For [m1,s1,m2] with s1 a sub-modifier, the first run takes m1 and s1 and moves `at` to 2,
      // and the second takes m2: two copies.
      size_t at = 0;
      while (at < list.size()) {
        Json run = Json::array({list[at]});
        size_t next = at + 1;
        while (next < list.size() && (flag(list[next], "sub_mod") || textOf(field(list[next], "kind")) == "NOTE")) {
          run.push_back(list[next]);
          ++next;
        }
        Json copy = line;
        copy["subs"] = std::move(run);
        append(k, copy);
        at = next;
      }
    }
    if (unrouted.empty()) return;
    for (const std::string& k : own) {
      bool hasRouted = false;
      for (auto& [name, list] : routed) hasRouted = hasRouted || name == k;
      if (hasRouted) continue;
      Json copy = line;
      copy["subs"] = unrouted;
      append(k, copy);
    }
  }

  void append(const std::string& kitchen, Json copy) {
    Json& list = groups_.listFor(kitchen);
    if (!keys_.appendStep) {
      list.push_back(std::move(copy));
      return;
    }
    // Stored before the lookup below, so a second copy of the same line finds its own position and
    // gets no separator in between.
    appendedAt_[textOf(field(copy, "uuid"))] = pos_;
    // With A for K1 at 0, B for K2 at 1, a separator at 2 and C for K1 at 3, the separator itself
    // went to K2. K1 still ends in A, so positions 1 and 2 are searched and one is added before C.
    if (!list.empty() && textOf(field(list.back(), "kind")) != "SEPARATOR") {
      auto it = appendedAt_.find(textOf(field(list.back(), "uuid")));
      const size_t from = it == appendedAt_.end() ? 0 : it->second;
      for (size_t j = from + 1; j < pos_; ++j) {
        if (textOf(field(details_[j], "kind")) == "SEPARATOR") {
          list.push_back(Json{{"kind", "SEPARATOR"},
                              {"type", "SEP"},
                              {"name", "---------"},
                              {"uuid", "sep_" + std::to_string(from) + "_" + std::to_string(pos_)}});
          break;
        }
      }
    }
    // Merging comes after the separator step, so a separator just added stops absorb and keeps the
    // two sides apart.
    if (autoGroup_ && !hasMods(copy) && autoGroup_(kitchen) && absorb(list, copy)) return;
    list.push_back(std::move(copy));
  }

  static bool hasMods(const Json& line) {
    const Json& subs = field(line, "subs");
    return subs.is_array() && !subs.empty();
  }

  static double countOf(const Json& line) {
    const Json& count = field(line, "count");
    if (count.is_null()) return 1;
    if (count.is_number()) return count.get<double>();
    try {
      std::size_t used = 0;
      const std::string text = textOf(count);
      // The whole text must be a number: "1.5" gives 1.5, while "2x" leaves a character unread and
      // counts as 1.
      const double value = std::stod(text, &used);
      return used == text.size() ? value : 1;
    } catch (const std::exception&) {
      return 1;
    }
  }

  static std::string countText(double value) {
    if (value == static_cast<double>(static_cast<long long>(value))) return std::to_string(static_cast<long long>(value));
    // Six decimals are written and the trailing zeros cut: 3.5 becomes "3.500000", then "3.5".
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
  }

  // The first plain line of the same item back to the last separator takes the copy's count.
  static bool absorb(Json& list, const Json& copy) {
    const std::string item = textOf(field(copy, "item_id"));
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (textOf(field(*it, "kind")) == "SEPARATOR") return false;
      // Lines that do not match are passed over, not stopped at, so another item in between does
      // not prevent a merge.
      if (hasMods(*it) || textOf(field(*it, "item_id")) != item) continue;
      (*it)["count"] = countText(countOf(*it) + countOf(copy));
      (*it)["grouped"] = true;
      return true;
    }
    return false;
  }

  // These three are references, so the caller's objects must live until run returns.
  const Json& details_;
  const RoutingKeys& keys_;
  const AutoGroup& autoGroup_;
  Groups groups_;
  std::vector<std::string> lastKitchens_;
  std::unordered_map<std::string, size_t> appendedAt_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<RouteGroup> routeDetails(const Json& details, const RoutingKeys& keys, const AutoGroup& autoGroup) {
  if (!details.is_array()) {
    if (details.is_null()) return {};
    throw std::runtime_error("routing: details is not a list");
  }
  return Router(details, keys, autoGroup).run();
}

std::vector<UnroutedLine> unroutedLines(const Json& details, const Destination& kitchen, const Destination& station) {
  std::vector<UnroutedLine> out;
  if (!details.is_array()) return out;
  auto reaches = [](const Json& one, const RoutingKeys& keys, const Destination& taken) {
    try {
      // An empty Destination accepts every name, so one list is then enough.
      for (const RouteGroup& g : routeDetails(one, keys))
        if (!taken || taken(g.name)) return true;
      return false;
    } catch (const std::runtime_error&) {
      return true;
    }
  };
  for (const Json& line : details) {
    if (!line.is_object()) continue;
    const std::string kind = textOf(field(line, "kind"));
    if (kind == "NOTE" || kind == "SEPARATOR") continue;
    const std::string status = textOf(field(line, "status"));
    if (!status.empty() && status != "PENDING") continue;
    // Routed alone, the line's result cannot depend on its neighbours.
    const Json one = Json::array({line});
    if (reaches(one, kKitchenKeys, kitchen) || reaches(one, kKdsKeys, station)) continue;
    out.push_back(UnroutedLine{textOf(field(line, "uuid")), textOf(field(line, "name"))});
  }
  return out;
}

}  // namespace kestrio::kitchen
