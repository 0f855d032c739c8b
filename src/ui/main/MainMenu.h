#pragma once
// The menu resource "CorvaneMenu".

#include "ui/window/Menu.h"

namespace corvane {

Menu MakeMainMenu();

}  // namespace corvane
