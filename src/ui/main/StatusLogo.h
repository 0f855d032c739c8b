#pragma once
// The status bar's logo, bitmap resource "STATUSLOGO": 176 by 15 pixels in
// the 16 VGA colours on a light grey ground.

#include <string_view>

#include "ui/window/Gdi.h"

namespace corvane {

constexpr std::string_view kStatusLogoName = "STATUSLOGO";
constexpr int kStatusLogoWidth = 176;
constexpr int kStatusLogoHeight = 15;

Surface MakeStatusLogo();

}  // namespace corvane
