#pragma once
// The start-up steps that belong to one operating system. The Windows program
// attaches to its parent's console (or opens one under a debugger), enters the
// main thread's COM apartment for the terminal library and sets the title bar
// light or dark from the "AppsUseLightTheme" registry value through DWM.
// platform.cpp is the Linux form; a Windows build compiles its own in its place.

class QWidget;

namespace kestrio::host::platform {

// Makes standard output and standard error reach the terminal that started us.
void attachParentConsole();

// Prepares the main thread for the terminal library's objects.
void enterMainThreadApartment();

// Light or dark system title bar for `window`, from the user's colour mode.
void applyTitleBarTheme(QWidget& window);

}  // namespace kestrio::host::platform
