#include "app/services/printing/printer_commands.h"

namespace kestrio {

// The tables list their entries in enum order (the table test checks it), so a lookup
// is an index.
std::string_view escPosBytes(EscPos id) { return escPosTable()[static_cast<std::size_t>(id)].bytes; }
std::string_view tsplWord(Tspl id) { return tsplTable()[static_cast<std::size_t>(id)].word; }

}  // namespace kestrio
