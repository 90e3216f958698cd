#pragma once
// The menu document the backend tests publish for a guest store: one category, ramen at
// 12.50.
#include "kestrio/json.h"

namespace kestrio::testing {

inline Json publishedRamenMenu() {
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"ramen"}}}},
                  {"ramen", {{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "12.50"}}}}}}}}}}}};
}

}  // namespace kestrio::testing
