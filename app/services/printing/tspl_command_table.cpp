// TSPL command words, one per line, in the order of Tspl.
#include "app/services/printing/printer_commands.h"

namespace kestrio {
namespace {
// A word that takes operands ends in a space, because the fields are appended directly: "GAP " and
// "0.08,0" give GAP 0.08,0. Words without operands have no trailing space.
constexpr TsplEntry kTspl[] = {
    {Tspl::size, "SIZE "},
    {Tspl::gap, "GAP "},
    {Tspl::speed, "SPEED "},
    {Tspl::density, "DENSITY "},
    {Tspl::direction, "DIRECTION "},
    {Tspl::shift, "SHIFT "},
    {Tspl::reference, "REFERENCE "},
    {Tspl::offset, "OFFSET "},
    {Tspl::tearOff, "SET TEAR OFF"},
    {Tspl::peelOff, "SET PEEL OFF"},
    {Tspl::cutterOff, "SET CUTTER OFF"},
    {Tspl::partialCutterOff, "SET PARTIAL_CUTTER OFF"},
    {Tspl::backfeed, "BACKFEED "},
    {Tspl::cls, "CLS"},
    {Tspl::text, "TEXT "},
    {Tspl::bar, "BAR "},
    {Tspl::print, "PRINT 1"},
    {Tspl::eop, "EOP"},
    {Tspl::home, "HOME"},
};
}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run.
std::span<const TsplEntry> tsplTable() { return kTspl; }

}  // namespace kestrio
