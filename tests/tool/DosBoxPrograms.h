#pragma once
// Tiny DOS programs written as bytes, for sessions in DOSBox: a .COM and an
// .EXE that print a line, a .COM that ends with an errorlevel, one that
// never ends.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::testing {

// mov ah,9; mov dx,010Ch; int 21h; mov ax,4C00h; int 21h; then the text.
inline std::string ComPrinting(std::string_view line) {
  return std::string("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x00\x4C\xCD\x21", 12) + std::string(line) +
         "\r\n$";
}

// mov ax,4C00h+level; int 21h
inline std::string ComReturning(uint8_t level) {
  return std::string("\xB8", 1) + static_cast<char>(level) + std::string("\x4C\xCD\x21", 3);
}

// jmp $
inline std::string ComLooping() {
  return std::string("\xEB\xFE", 2);
}

// An MZ program of one segment: push cs; pop ds; mov dx,14; mov ah,9;
// int 21h; mov ax,4C00h; int 21h; then the text. Its stack lies in the
// 512 bytes it asks for behind the image.
inline std::string ExePrinting(std::string_view line) {
  const std::string code =
      std::string("\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21", 14) +
      std::string(line) + "\r\n$";
  const std::size_t size = 32 + code.size();
  auto word = [](std::size_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  };
  std::string header = "MZ";
  header += word(size % 512);          // bytes in the last page
  header += word((size + 511) / 512);  // pages
  header += word(0);                   // relocations
  header += word(2);                   // header paragraphs
  header += word(0x20);                // minimum extra paragraphs
  header += word(0xFFFF);              // maximum
  header += word(0);                   // SS
  header += word(0x200);               // SP
  header += word(0);                   // checksum
  header += word(0);                   // IP
  header += word(0);                   // CS
  header += word(0x1C);                // relocation table
  header += word(0);                   // overlay
  header.resize(32, '\0');
  return header + code;
}

}  // namespace corvane::testing
