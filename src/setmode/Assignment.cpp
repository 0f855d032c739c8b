// One NAME=value assignment of SET mode: a set, or a removal when nothing
// but blanks follows the '='.

#include "env/EnvironmentBlock.h"
#include "env/NoRoom.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"
#include "setmode/SetMode.h"

namespace corvane {

uint16_t AssignVariable(EnvContext& env, std::string& text) {
  std::size_t separator = text.find('=');
  if (separator == std::string::npos) return 0;
  std::size_t value = text.find_first_not_of(' ', separator + 1);
  if (value == std::string::npos) {
    // A removal; whether the variable existed is not reported.
    text.resize(separator);
    env.master.RemoveVariable(text);
    return 1;
  }
  switch (env.master.SetVariable(text)) {
    case ENV_NO_ROOM:
      ReportNoRoom(env.frontend);
      return 1;
    case ENV_BAD_SYNTAX:
      env.frontend.AppendError(Wsprintf(kBadSyntaxMessage, {}));
      return 2;
    default:
      return 1;
  }
}

}  // namespace corvane
