/*
 * Builds and recognises a station's own ticket numbers, and decides which number an order shows.
 * localNumberShown asks sharedTicketNumber first, so a backend number hides the local one as soon
 * as it is there.
 */
#include "app/domain/orders/ticket_number.h"

#include <cctype>

#include "app/utils/string_utils.h"

namespace kestrio {

std::string localTicketNumber(const std::string& station, std::int64_t count) {
  std::string text = "L" + std::to_string(count);
  if (!station.empty()) text += "-" + station;
  return text;
}

bool isLocalTicketNumber(const std::string& text) {
  // Blanks are skipped by moving two indexes, without a copy. The unsigned char casts keep bytes
  // of non-ASCII names within the range the <cctype> functions accept.
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end - begin < 2 || text[begin] != 'L') return false;
  std::size_t at = begin + 1;
  while (at < end && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (at == begin + 1) return false;
  // Either the digits end the text, or a dash with at least one character after it follows: "L3"
  // and "L3-K" pass, "L3-" does not.
  return at == end || (text[at] == '-' && at + 1 < end);
}

std::optional<std::int64_t> sharedTicketNumber(const Json& order) {
  if (!order.is_object()) return std::nullopt;
  const auto seq = order.find("daily_seq");
  if (seq == order.end() || !(seq->is_number() || seq->is_string())) return std::nullopt;
  // The fallback 0 joins unreadable text with zero and negatives: all mean no number yet.
  const std::int64_t n = safeInt(*seq, 0);
  return n > 0 ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::optional<std::string> localNumberShown(const Json& order) {
  if (!order.is_object() || sharedTicketNumber(order)) return std::nullopt;
  const auto local = order.find("local_seq");
  if (local == order.end() || !local->is_string() || local->get_ref<const std::string&>().empty()) return std::nullopt;
  return local->get<std::string>();
}

}  // namespace kestrio
