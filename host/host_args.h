#pragma once
#include <QStringList>

namespace kestrio::host {

// The arguments after the program name as UTF-8 texts. On Linux the shell has
// already split the command line, so a quoted argument with a blank arrives as
// one entry; bytes are decoded as the locale's encoding (UTF-8 here), and an argument
// that does not decode becomes the empty text.
QStringList commandLineArguments(int argc, const char* const* argv);

}  // namespace kestrio::host
