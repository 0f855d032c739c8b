#include "ui/FrontendHost.h"

namespace corvane {

std::string_view ModeName(Mode mode) {
  return mode == Mode::Set ? "SET" : "PATH";
}

}  // namespace corvane
