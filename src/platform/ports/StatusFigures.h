#pragma once
// The five figure fields of the status bar, as the path report and the
// assignment set them.

namespace corvane {

// Status bar figure fields, by control id.
constexpr int ID_NUMDIRS = 103;
constexpr int ID_MAXPATH = 104;
constexpr int ID_PATHSIZE = 105;
constexpr int ID_ENVFREE = 106;
constexpr int ID_ENVSIZE = 107;

class StatusFigures {
 public:
  virtual ~StatusFigures() = default;

  // SetDlgItemInt, signed, on one of the fields (ID_NUMDIRS .. ID_ENVSIZE).
  virtual void SetStatusField(int id, int value) = 0;
};

}  // namespace corvane
