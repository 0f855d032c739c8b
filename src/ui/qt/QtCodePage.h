#pragma once
// The window's text in the machine's code page: DOS bytes as the characters
// the code page gives them, and a character typed back as its byte. One
// window a process, so one code page for the renderer, set by the front end
// when the machine is open (Windows-1252 until then).

#include <QString>
#include <optional>
#include <string_view>

#include "platform/text/CodePage.h"

namespace corvane {

void SetShownCodePage(CodePage page);
CodePage ShownCodePage();
QString FromCodePage(std::string_view bytes);
// The byte of a typed character; none when the code page has no byte for it.
std::optional<char> ToCodePage(QChar character);

}  // namespace corvane
