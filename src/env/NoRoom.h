#pragma once
// The warning shown whenever the master block has no room for a change.

namespace corvane {

class EnginePorts;

// Beep (asterisk), empty the command edit box, the box with string table
// entries 17 and 18 joined, owned by the main window and titled with its
// caption, then flash the main window.
void ReportNoRoom(EnginePorts& frontend);

}  // namespace corvane
