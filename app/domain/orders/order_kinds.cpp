/*
 * Turns written kind and source texts into canonical keys, colours and labels by searching
 * constant tables. Kind lookups go through _normalizeKind first, so the spellings in kSynonyms
 * reach the same row; source lookups only lower-case their text. A text with no row gets a
 * fallback colour, and an unknown source is labelled with its own text. The list functions are
 * built from the same tables, so row order is the order callers see.
 */
#include "app/domain/orders/order_kinds.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrio {
namespace {

struct KindRow {
  const char* key;
  std::uint32_t color;
};
constexpr std::array<KindRow, 7> kKinds{{
    {"dinein", 0xFF4CA64C},
    {"pickup", 0xFFF2C94C},
    {"togo", 0xFFB4B6BC},
    {"delivery", 0xFF1C56AE},
    {"online", 0xFF847163},
    {"thirdparty", 0xFF7B7F87},
    {"ecr", 0xFF00B0BD},
}};

struct SourceRow {
  const char* key;
  std::uint32_t color;
  const char* label;
  const char* shortLabel;
};
// Keys must be lower-case, because findSource lower-cases only the text it is given.
constexpr std::array<SourceRow, 8> kSources{{
    {"pos", 0xFF42A5F5, "POS", "POS"},
    {"ecr", 0xFFFFA726, "ECR", "ECR"},
    {"zelmora", 0xFF26A69A, "Online", "Online"},
    {"scanorder", 0xFF7E57C2, "Scan Order", "Scan"},
    {"kiosk", 0xFF5C6BC0, "Kiosk", "Kiosk"},
    {"tableside", 0xFF26C6DA, "Tableside", "Table"},
    {"onlineorder", 0xFF00897B, "Web", "Web"},
    {"thirdparty", 0xFF7B7F87, "3rd Party", "3rd Party"},
}};

struct Synonym {
  const char* written;
  const char* kind;
};
// Written forms must be lower-case and trimmed, since _normalizeKind compares after doing both. A
// form not listed passes through as it is, which is how "thirdparty" still finds its kKinds row.
constexpr std::array<Synonym, 12> kSynonyms{{
    {"dine in", "dinein"},
    {"pick up", "pickup"},
    {"to go", "togo"},
    {"to-go", "togo"},
    {"3rd party", "thirdparty"},
    {"third party", "thirdparty"},
    {"dinein", "dinein"},
    {"pickup", "pickup"},
    {"togo", "togo"},
    {"delivery", "delivery"},
    {"online", "online"},
    {"ecr", "ecr"},
}};

constexpr std::uint32_t kUnknownKindColor = 0xFF757575;
constexpr std::uint32_t kUnknownSourceColor = 0xFFFFA726;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

const SourceRow* findSource(std::string_view source) {
  const std::string key = lower(source);
  for (const auto& row : kSources)
    if (key == row.key) return &row;
  return nullptr;
}

std::string capitalised(std::string_view text) {
  std::string out(text);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace

std::string _normalizeKind(std::string_view text) {
  std::string s = lower(text);
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  // The reverse search stops at the last non-space character and base() points just past it, so
  // only the tail is erased. An all-blank text is already empty by now.
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  for (const auto& syn : kSynonyms)
    if (s == syn.written) return syn.kind;
  return s;
}

bool namesServiceTime(std::string_view serviceKind, std::string_view kind) {
  const std::string service = _normalizeKind(serviceKind);
  // "ASAP" against "dinein" gives true; "Dine In" against "dinein" gives false, as both normalise
  // to one key. A blank service kind gives false.
  return !service.empty() && service != _normalizeKind(kind);
}

std::optional<OrderKind> getOrderKind(std::string_view text) {
  const std::string key = _normalizeKind(text);
  for (const auto& row : kKinds)
    if (key == row.key) return OrderKind{row.key, row.color};
  return std::nullopt;
}

std::uint32_t orderKindColor(std::string_view text) {
  auto kind = getOrderKind(text);
  return kind ? kind->color : kUnknownKindColor;
}

std::string sourceLabel(std::string_view source) {
  const SourceRow* row = findSource(source);
  // An unknown source keeps its text except for a capital first letter: "manual" becomes "Manual",
  // and an empty text stays empty.
  return row ? row->label : capitalised(source);
}

std::string sourceShortLabel(std::string_view source) {
  const SourceRow* row = findSource(source);
  return row ? row->shortLabel : capitalised(source);
}

std::uint32_t orderSourceColor(std::string_view source) {
  const SourceRow* row = findSource(source);
  return row ? row->color : kUnknownSourceColor;
}

const std::vector<OrderKind>& orderSources() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<OrderKind> list = [] {
    std::vector<OrderKind> out;
    for (const auto& row : kSources) out.push_back({row.key, row.color});
    return out;
  }();
  return list;
}

const std::vector<std::string>& sourceDisplayOrder() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const auto& row : kSources) out.emplace_back(row.key);
    return out;
  }();
  return list;
}

const std::vector<OrderKind>& orderKinds() {
  static const std::vector<OrderKind> list = [] {
    std::vector<OrderKind> out;
    for (const auto& row : kKinds) out.push_back({row.key, row.color});
    return out;
  }();
  return list;
}

}  // namespace kestrio
