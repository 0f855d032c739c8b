#pragma once
// The five figure fields of the status bar: their labels, their initial
// texts (shown until a figure is set) and the texts they show.

#include <array>
#include <string>
#include <string_view>

#include "platform/ports/Frontend.h"

namespace corvane {

struct StatusFieldInfo {
  int id;
  std::string_view label;
  std::string_view initialText;
};

// In the order the status bar creates them.
constexpr std::array<StatusFieldInfo, 5> kStatusFields = {{
    {ID_ENVSIZE, "EnvSize", "EnvSize"},
    {ID_ENVFREE, "EnvFree", "EnvFree"},
    {ID_PATHSIZE, "PathSize", "PathSize"},
    {ID_MAXPATH, "MaxPath", "MAxPath"},
    {ID_NUMDIRS, "NumDirs", "Numdirs"},
}};

class StatusTexts {
 public:
  StatusTexts();
  // SetDlgItemInt, signed: the field shows the decimal number. An id that
  // names no figure field is ignored.
  void Set(int id, int value);
  // The text a field shows; empty for an id that names no figure field.
  std::string_view Text(int id) const;

 private:
  std::array<std::string, kStatusFields.size()> texts_;
};

}  // namespace corvane
