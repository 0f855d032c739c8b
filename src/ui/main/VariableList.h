#pragma once
// SET mode's view: the variable list (list box 130), filled with every
// string of the master block and kept in the list box's order (Lstrcmpi);
// the assignment command 109 (RunAssignment); the Del Variable button
// (DeleteSelected); a double click or Enter on a line, which copies it into
// the command edit box.

#include <cstdint>
#include <string_view>

namespace corvane {

class MainWindow;

// A line that does not fit the command edit box is not copied cut.
constexpr std::string_view kVariableTooLongText =
    "This variable is longer than the 1023 characters the command line takes; it is not "
    "copied into the command line.";
constexpr std::string_view kVariableTooLongCaption = "Corvane v1.31";

class VariableList {
 public:
  explicit VariableList(MainWindow& main) : main_(main) {}

  void Fill();
  // 0, or 2 after a syntax error.
  uint16_t RunAssignment();
  // The variable of the selected line is removed; with no line selected
  // nothing is done and nothing said.
  void DeleteSelected();
  // Command 130 with LBN_DBLCLK: the selected line into the CommandBuffer
  // and the command edit box, and the focus there.
  void CopySelectedToEdit();

 private:
  MainWindow& main_;
};

}  // namespace corvane
