// The window is known to the desktop by the names its desktop entry gives:
// the entry's file name (the Wayland app id) and StartupWMClass (the X11
// window class), whatever name the program was started by.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <fstream>
#include <map>
#include <string>

#include "WindowFixture.h"
#include "ui/qt/DesktopIdentity.h"

namespace corvane::testing {
namespace {

std::map<std::string, std::string> DesktopEntry(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

TEST(DesktopIdentityTest, TheWindowCarriesTheNamesOfItsDesktopEntry) {
  TestApplication();
  SetDesktopIdentity();
  const std::string desktopFileName = QGuiApplication::desktopFileName().toStdString();
  const std::filesystem::path entry =
      std::filesystem::path(CORVANE_SOURCE_DIR) / "data" / (desktopFileName + ".desktop");
  ASSERT_TRUE(std::filesystem::exists(entry)) << entry;
  auto keys = DesktopEntry(entry);
  EXPECT_EQ(keys["StartupWMClass"], QCoreApplication::applicationName().toStdString());
  // The icon the entry names is the program's, installed under its name.
  EXPECT_EQ(keys["Icon"], desktopFileName);
  EXPECT_EQ(keys["Exec"].substr(0, keys["Exec"].find(' ')), "corvane");
}

}  // namespace
}  // namespace corvane::testing
