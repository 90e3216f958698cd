// The fixed file scripts/build-cost.sh --largest compiles beside the project's sources:
// its compile time stands for the machine and the compiler flags, so a figure taken on
// another day or machine compares as a ratio. Standard library only. Never edit it: a
// changed file makes every earlier ratio meaningless.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace reference {

struct Item {
  std::string name;
  std::int64_t cents = 0;
  int quantity = 1;
  std::vector<std::string> notes;
};

using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// Keys sit in a std::map, so describe(Record) prints them sorted, whatever the order of the set
// calls. Setting a key again replaces its value.
class Record {
 public:
  void set(const std::string& key, Value value) { fields_[key] = std::move(value); }
  // Returns a copy. A missing key gives nullopt, which differs from a key whose value is
  // std::monostate.
  std::optional<Value> get(const std::string& key) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
  }
  std::size_t size() const { return fields_.size(); }
  const std::map<std::string, Value>& fields() const { return fields_; }

 private:
  std::map<std::string, Value> fields_;
};

std::string describe(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      std::ostringstream out;
      out << d;
      return out.str();
    }
    std::string operator()(const std::string& s) const { return '"' + s + '"'; }
  };
  return std::visit(Visitor{}, value);
}

std::string describe(const Record& record) {
  std::ostringstream out;
  out << '{';
  bool first = true;
  for (const auto& [key, value] : record.fields()) {
    if (!first) out << ',';
    first = false;
    out << key << ':' << describe(value);
  }
  out << '}';
  return out.str();
}

class Ledger {
 public:
  using Listener = std::function<void(const Item&)>;

  void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

  void add(Item item) {
    // Listeners run before the item is stored, so a total taken inside one does not include it
    // yet. The name is read here before std::move takes the item away.
    for (const auto& listener : listeners_) listener(item);
    byName_[item.name] += item.quantity;
    items_.push_back(std::make_unique<Item>(std::move(item)));
  }

  std::int64_t total() const {
    // The std::int64_t{0} sets the type of the running sum; a plain 0 would narrow it to int after
    // each step. An item of 250 cents with quantity 3 adds 750.
    return std::accumulate(items_.begin(), items_.end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& item) { return sum + item->cents * item->quantity; });
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    out.reserve(byName_.size());
    for (const auto& [name, count] : byName_) out.push_back(name + " x" + std::to_string(count));
    // An unordered map has no fixed order, so the sort makes the output repeatable. Two items
    // named tea with quantities 1 and 2 give one entry, "tea x3".
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<const Item*> mostExpensive(std::size_t n) const {
    std::vector<const Item*> out;
    for (const auto& item : items_) out.push_back(item.get());
    // The min keeps the middle iterator in range: n = 3 with two items sorts and returns two. The
    // pointers belong to the ledger and stay valid when items_ grows, since each Item has its own
    // allocation.
    std::partial_sort(out.begin(), out.begin() + std::min(n, out.size()), out.end(),
                      [](const Item* a, const Item* b) { return a->cents > b->cents; });
    out.resize(std::min(n, out.size()));
    return out;
  }

  Record summary() const {
    Record record;
    record.set("count", static_cast<std::int64_t>(items_.size()));
    record.set("total", total());
    // Divides by the number of entries, not by quantity: one item of 250 cents times 3 averages
    // 750. An empty ledger gives 0.0 rather than a division by zero.
    record.set("average", items_.empty() ? 0.0 : static_cast<double>(total()) / items_.size());
    record.set("empty", items_.empty());
    if (!items_.empty()) record.set("first", items_.front()->name);
    return record;
  }

 private:
  std::vector<std::unique_ptr<Item>> items_;
  std::unordered_map<std::string, int> byName_;
  std::vector<Listener> listeners_;
};

std::vector<std::string> split(const std::string& text, char separator) {
  // "a;b;" gives two parts, as getline yields nothing after a final separator; "a;;b" gives three,
  // the middle one empty.
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// "tea;250;2;hot" becomes name tea, 250 cents, quantity 2 and one note. Name and cents are
// required; a number that cannot be read or overflows throws and ends as nullopt.
std::optional<Item> parseItem(const std::string& line) {
  const auto parts = split(line, ';');
  if (parts.size() < 2) return std::nullopt;
  Item item;
  item.name = parts[0];
  try {
    item.cents = std::stoll(parts[1]);
    if (parts.size() > 2) item.quantity = std::stoi(parts[2]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (std::size_t i = 3; i < parts.size(); ++i) item.notes.push_back(parts[i]);
  return item;
}

}  // namespace reference

int main(int argc, char** argv) {
  reference::Ledger ledger;
  int seen = 0;
  ledger.listen([&seen](const reference::Item&) { ++seen; });
  for (int i = 1; i < argc; ++i) {
    if (auto item = reference::parseItem(argv[i])) ledger.add(std::move(*item));
  }
  std::ostringstream out;
  out << reference::describe(ledger.summary()) << '\n';
  for (const auto& name : ledger.names()) out << name << '\n';
  for (const auto* item : ledger.mostExpensive(3)) out << item->name << ' ' << item->cents << '\n';
  // Status 1 when no argument parsed, otherwise the parity of the text's length, which ties the
  // result to everything built above.
  return seen == 0 ? 1 : static_cast<int>(out.str().size() % 2);
}
