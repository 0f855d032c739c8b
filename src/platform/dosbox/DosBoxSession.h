#pragma once
// A DOS session in DOSBox (0.74), driven as an external program. The
// session gets a private temporary folder: DOSBox's configuration, a home of
// its own for the child (so the user's ~/.dosbox is never read or written)
// and the folder mounted as the spare drive, the last letter from Y down
// that the drive map leaves free. On that drive a generated batch file sets
// the environment (DOSBox's autoexec holds 4096 bytes, too few for it),
// writes what the shell then holds with SET into ENV.TXT, changes to the
// session's directory and runs the program with its input from NUL and its
// output into OUT.TXT; an IF ERRORLEVEL ladder writes the errorlevel into
// RESULT.TXT. A missing RESULT.TXT means the session failed: DOSBox's own
// exit status says nothing.
//
// Limits of DOSBox 0.74 this cannot mend, found again by the tests:
// - a batch file run with COMMAND.COM /C loses its errorlevel (0 when it
//   ran), and a CALL inside it ends the calling batch early;
// - SET upper-cases names, reads %, |, < and > as batch syntax, strips
//   trailing blanks, cuts long values and has a block of about 1.1 KB:
//   Compare() names every variable that came out lost or changed;
// - DOSBox follows symbolic links inside a mounted folder and numbers the
//   8.3 aliases of long host names in its own directory-read order.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"
#include "platform/dos/DosFileSystem.h"

namespace corvane {

constexpr std::string_view kDosBoxProgram = "dosbox";
constexpr std::string_view kDosBoxPackage = "dosbox";
constexpr std::string_view kDosBoxShell = "Z:\\COMMAND.COM";
constexpr std::string_view kDosBoxMissingText =
    "DOSBox is not installed (install the Debian package dosbox)";

enum class DosProgramKind {
  Program,  // .COM or .EXE: run directly, its errorlevel kept
  Batch,    // .BAT: run with Z:\COMMAND.COM /C
};

struct DosBoxPlan {
  DriveMap drives;
  std::vector<std::string> environment;  // NAME=VALUE, in block order
  std::string directory;                 // the current drive and directory, "C:\\TOOLS"
  std::string program;                   // as the shell is to find it: "HELLO", "C:\\T\\X.COM"
  std::vector<std::string> arguments;
  DosProgramKind kind = DosProgramKind::Program;
  bool window = false;  // false: headless (SDL's dummy drivers)
};

// A variable DOSBox could not carry as it was meant.
struct EnvironmentLoss {
  std::string name;  // as meant
  std::string what;  // how, one line
};

// Whether a program of this name is on the host PATH (dosbox, Xvfb).
bool HostProgramInstalled(std::string_view name);

// The free letter for the private drive: from Y down, none when all are taken.
std::optional<char> SpareDriveLetter(const DriveMap& drives);

// Whether an argument would be read by DOSBox's shell as something else
// than text (redirection, a pipe, a variable, a line end).
bool IsPlainDosArgument(std::string_view argument);

class DosBoxSession {
 public:
  // Makes the private folder and writes the configuration and the batch
  // file; an error saying why when that cannot be done.
  static Result<DosBoxSession> Prepare(const DosBoxPlan& plan);
  // Removes the private folder a session's record names, once DOSBox and
  // its starter are gone; nothing that does not look like one.
  static void RemoveFolder(const std::filesystem::path& folder);

  DosBoxSession(DosBoxSession&& other) noexcept;
  DosBoxSession& operator=(DosBoxSession&&) = delete;
  DosBoxSession(const DosBoxSession&) = delete;
  ~DosBoxSession();  // the private folder goes

  const std::filesystem::path& folder() const { return folder_; }
  char spareDrive() const { return spare_; }
  // The host command line that runs the session.
  std::vector<std::string> Command() const;
  // What the child's environment needs besides the starter's: a private
  // home, SDL's drivers.
  std::vector<std::string> ChildEnvironment() const;

  // Keeps the X display's probe connection while the session lives
  // (XDisplay.h).
  void HoldDisplay(UniqueFd connection) { display_ = std::move(connection); }

  // After DOSBox ended: the errorlevel, none when the session failed.
  std::optional<int> Errorlevel() const;
  // The program's output as it wrote it.
  std::string Output() const;
  // What the shell held before the program ran, against what was meant;
  // none when DOSBox never got that far.
  std::optional<std::vector<EnvironmentLoss>> Compare() const;

 private:
  DosBoxSession(std::filesystem::path folder, char spare, bool window,
                std::vector<std::string> meant);
  std::filesystem::path DriveFolder() const;

  std::filesystem::path folder_;
  char spare_ = 'Y';
  bool window_ = false;
  std::vector<std::string> meant_;
  UniqueFd display_;
};

}  // namespace corvane
