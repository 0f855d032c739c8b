#pragma once
// The About box "ABOUTBOX" and its procedure ABOUT.

#include "ui/window/Dialog.h"

namespace corvane {

class MainWindow;

constexpr std::string_view kAboutTemplate = "ABOUTBOX";
// The texts of the box: the program's line and our own notice, address and
// contact lines.
constexpr std::string_view kAboutNotice =
    "Path Management Utility for Windows 3.1\nOne environment for DOS, Windows\nand every task.";
constexpr std::string_view kAboutAddress = "Corvane\nA path and\nenvironment manager";
constexpr std::string_view kAboutContact =
    "Questions and reports:\nsee the README\nand the issues\nof this build.";
constexpr std::string_view kAboutVersion = "1.31";

const DialogTemplate& AboutTemplate();

BOOL ABOUT(WindowSystem& windows, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Modal, owned by the main window.
int RunAboutBox(MainWindow& main);

}  // namespace corvane
