#pragma once
// The program icon "CORVANE", drawn by the program itself: a grey frame
// holding a path of three directories, in the colours of its window.

#include <QIcon>

namespace corvane {

QIcon ProgramIcon();

}  // namespace corvane
