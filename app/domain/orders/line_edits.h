#pragma once
// Changes to the lines of one ticket after they were added: quantity, size, modifier
// lines and removal. A line still pending changes in place; a line already sent to
// the kitchen keeps its count, and more or less of it becomes a new line beside it.
// Pure steps on a ticket copy; the session runs each inside one locked edit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include "kestrio/json.h"

namespace kestrio {

enum class ModResult { success, failed, maxReached };

// A line's count as an integer: numbers truncated, texts parsed; absent or unreadable 1.
std::int64_t lineCount(const Json& line);

// The ticket's data.details, created (with data) when absent.
Json& _ensureDetailsList(Json& ticket);
// The first line whose id equals lineId, or null.
Json* findDetailInTicket(Json& ticket, const std::string& lineId);

// `micros` (microseconds since the epoch) names the lines a split of a sent line makes.
// True when the line was removed.
bool changeDetailQtyInTicket(Json& ticket, const std::string& lineId, std::int64_t change, std::int64_t micros);
void setDetailSubPriceInTicket(Json& ticket, const std::string& lineId, const Json& subPrice);
// True when the modifier line was removed. A group maximum of 0 or less is no maximum.
bool changeModifierQtyInTicket(Json& ticket, const std::string& lineId, const std::string& modId, std::int64_t change,
                               const std::vector<std::string>& modGroupItemIds, std::int64_t modGroupMax,
                               std::int64_t micros);
ModResult updateModifierQtyInTicket(Json& ticket, const std::string& lineId, const std::string& modId,
                                    std::int64_t newCount, const std::vector<std::string>& groupItemIds,
                                    std::int64_t groupMax);

struct ModChoice {
  ModResult result = ModResult::failed;
  std::optional<std::string> focusModId;  // the modifier line to select afterwards
};
ModChoice setDetailModsInTicket(Json& ticket, const std::string& lineId, const std::vector<std::string>& groupItemIds,
                                std::int64_t groupMax, const std::string& modId, const Json& modNode, bool groupMods,
                                bool insertAfterSelected, const QDateTime& now);
void removeDetailFromTicket(Json& ticket, const std::string& lineId);

}  // namespace kestrio
