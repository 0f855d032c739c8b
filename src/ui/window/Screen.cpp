#include "ui/window/Screen.h"

#include "ui/window/WindowConstants.h"

namespace corvane {

int Screen::SystemMetric(int index) const {
  return Windows31VgaMetric(index);
}

int Screen::CharWidth(std::string_view faceName, int pointSize, unsigned char) const {
  return faceName.empty() ? SystemFontUnits().x : FontUnits(faceName, pointSize).x;
}

int Windows31VgaMetric(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return 640;
    case SM_CYSCREEN:
      return 480;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 18;
    default:
      return 0;
  }
}

}  // namespace corvane
