// ESC/POS command bytes, one per line, in the order of EscPos.
#include "app/services/printing/printer_commands.h"

namespace kestrio {
namespace {
using namespace std::string_view_literals;
constexpr EscPosEntry kEscPos[] = {
    {EscPos::initialize, "\x1B\x40"sv},
    {EscPos::boldOn, "\x1B\x45\x01"sv},
    {EscPos::boldOff, "\x1B\x45\x00"sv},
    {EscPos::sizeNormal, "\x1D\x21\x00"sv},
    {EscPos::sizeDouble, "\x1D\x21\x11"sv},
    {EscPos::cutPartial, "\x1D\x56\x42\x00"sv},
    {EscPos::drawerKick, "\x1B\x70\x00\x19\xFA"sv},
    {EscPos::rasterImage, "\x1D\x76\x30\x00"sv},
};
}  // namespace

std::span<const EscPosEntry> escPosTable() { return kEscPos; }

}  // namespace kestrio
