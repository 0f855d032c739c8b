/*
 * Converts between code page bytes and Qt's UTF-16 characters, one for one, through a single page
 * variable that both directions share.
 */
#include "ui/qt/QtCodePage.h"

namespace corvane {
namespace {

CodePage shownPage = CodePage::Ansi;

}  // namespace

void SetShownCodePage(CodePage page) {
  shownPage = page;
}

CodePage ShownCodePage() {
  return shownPage;
}

QString FromCodePage(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  // The cast to uint8_t keeps bytes above 0x7F from turning negative where char is signed.
  for (char byte : bytes)
    text.append(QChar(CodePageCharacter(shownPage, static_cast<uint8_t>(byte))));
  return text;
}

std::optional<char> ToCodePage(QChar character) {
  std::optional<uint8_t> byte = CodePageByte(shownPage, character.unicode());
  if (!byte) return std::nullopt;
  return static_cast<char>(*byte);
}

}  // namespace corvane
