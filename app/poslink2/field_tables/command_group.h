#pragma once
// The eight terminal command groups, in the order the stores keep their slots.
#include <array>
#include <cstddef>

namespace kestrio::poslink {

enum class Command { TRANSACTION, MANAGE, BATCH, REPORT, DEVICE, FORM, PAYLOAD, PED };
inline constexpr std::size_t kCommandCount = 8;

// "Transaction", "Manage", ...: for messages.
const char* commandGroupName(Command command);

}  // namespace kestrio::poslink
