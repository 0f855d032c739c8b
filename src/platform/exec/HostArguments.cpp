/*
 * Sorts DOS command line words into paths and other arguments, and holds the others to a closed
 * rule before a host program gets them. CheckHostArgument splits a NAME=VALUE argument at its
 * first '=' and sends both halves through CheckPiece; without a '=' the whole argument is one
 * piece. The first broken rule ends the check and gives the error text.
 */
#include "platform/exec/HostArguments.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kSchemeSeparator = "://";

bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool HasDrive(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

bool HasParentPart(std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    // A search that finds no separator gives npos, which min turns into the text's end, so the
    // last part is tested too. Only a part that is exactly ".." counts: "a..b" passes.
    const auto end = std::min(text.find_first_of("/\\", at), text.size());
    if (text.substr(at, end - at) == "..") return true;
    if (end == text.size()) return false;
    at = end + 1;
  }
}

// The rule for one piece: a whole argument, or a name or value of one.
Result<Done> CheckPiece(std::string_view text) {
  if (HasParentPart(text)) return Error("a part of it is '..'");
  if (UpperAscii(text.substr(0, kFileScheme.size())) == UpperAscii(kFileScheme) ||
      text.find(kSchemeSeparator) != std::string_view::npos)
    return Error("it is a URL");
  // The search skips the first '/' of a switch only: /E:1024 passes, while /usr/bin is refused for
  // its second '/'.
  const bool leadingSwitch = text.size() >= 2 && text[0] == '/' && IsAsciiAlnum(text[1]);
  if (text.find('/', leadingSwitch ? 1 : 0) != std::string_view::npos)
    return Error("it holds a '/' that is no DOS switch's");
  return Done{};
}

}  // namespace

bool IsDosPathArgument(std::string_view word) {
  return HasDrive(word) || word.find('\\') != std::string_view::npos;
}

std::optional<std::string_view> ArgumentValue(std::string_view argument) {
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return argument.substr(equals + 1);
}

Result<Done> CheckHostArgument(std::string_view argument) {
  if (argument.find(kSchemeSeparator) != std::string_view::npos) return Error("it is a URL");
  const std::optional<std::string_view> value = ArgumentValue(argument);
  if (!value) return CheckPiece(argument);
  // The 1 is the '=' itself: for "AB=xyz" the name is the first 6 - 3 - 1 = 2 characters.
  if (Result<Done> name = CheckPiece(argument.substr(0, argument.size() - value->size() - 1));
      !name)
    return name;
  if (Result<Done> checked = CheckPiece(*value); !checked)
    return Error("its value: " + checked.error());
  return Done{};
}

}  // namespace corvane
