#pragma once

#include <QApplication>

// For the targets that build a main window: included by one source file of each target.

// Fontconfig keeps its caches to the end of the process; they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The application the windows need, without a display; it lives as long as the process.
inline void startOffscreenApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
}
