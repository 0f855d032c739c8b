#pragma once
// MessageBox on the dialog machinery: a modal dialog (template
// kMessageBoxTemplate) with the icon, the text (a static with the id
// IDC_STATIC) and the buttons the style asks for, laid out in the system
// font's units and centred on the screen. Escape answers Cancel when the box
// has a Cancel button and OK when OK is its only button. MB_TASKMODAL
// without an owner disables every top-level window meanwhile.

#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

constexpr std::string_view kMessageBoxTemplate = "#MessageBox";
constexpr int IDC_MSGICON = 20;

int MessageBox(WindowSystem& windows, HWND owner, std::string_view text, std::string_view caption,
               unsigned style);

// For the front ends that answer boxes: whether a dialog is a message box,
// its text, its buttons' ids in order and the one Enter presses.
bool IsMessageBox(WindowSystem& windows, HWND dialog);
std::string MessageBoxText(WindowSystem& windows, HWND dialog);
std::vector<int> MessageBoxButtons(WindowSystem& windows, HWND dialog);
int MessageBoxDefault(WindowSystem& windows, HWND dialog);
// The style it was asked with.
unsigned MessageBoxStyle(WindowSystem& windows, HWND dialog);

}  // namespace corvane
