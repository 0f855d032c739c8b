#pragma once
// The code pages the window shows DOS text in: the bytes 80h to FFh as the
// characters of Windows-1252 (ANSI, the default), of code page 437 or of
// code page 850, as machine.ini's [Windows] CodePage= says. The bytes below
// 80h are ASCII in all three. The five bytes Windows-1252 leaves undefined
// (81h, 8Dh, 8Fh, 90h, 9Dh) are shown as Latin-1 has them, its control
// characters, which a font draws as a control picture.

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

enum class CodePage : uint16_t { Ansi = 1252, Oem437 = 437, Oem850 = 850 };

constexpr std::string_view kCodePageKey = "CodePage";

// The character (a UTF-16 unit; all three code pages lie in the BMP) of a byte.
char16_t CodePageCharacter(CodePage page, uint8_t byte);
// The byte of a character, if the code page has one.
std::optional<uint8_t> CodePageByte(CodePage page, char16_t character);
// The code page of machine.ini's number (1252, 437, 850).
std::optional<CodePage> CodePageOfNumber(std::string_view number);

}  // namespace corvane
