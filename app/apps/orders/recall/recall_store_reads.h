#pragma once
// The store settings the order search offers as choices, read in a unit of their own
// (the settings and order session headers cannot meet in one).
#include <string>
#include <vector>

namespace kestrio {

class StoreContext;

// The `id` of every employee of the "users" document, in order.
std::vector<std::string> recallServerChoices(const StoreContext* store);
// The "house" document's table names, sorted.
std::vector<std::string> recallTableChoices(const StoreContext* store);

}  // namespace kestrio
