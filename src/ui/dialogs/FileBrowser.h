#pragma once
// What the common Open and Save dialogs show and decide, apart from their
// window: the folder on the machine's DOS drives, its files matching the
// chosen filter and its folders, the drives, and the verdict on a name the
// user gives, by the OFN_ flags the program passed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DosFileSystem;

constexpr uint32_t OFN_READONLY = 0x00000001;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr uint32_t OFN_HIDEREADONLY = 0x00000004;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x00000800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x00001000;

// The file name buffer the program hands in: 256 bytes.
constexpr std::size_t kFileNameBufferSize = 256;

// Texts the dialogs show of their own; %s is the full path.
constexpr std::string_view kOpenCaption = "Open";
constexpr std::string_view kSaveCaption = "Save As";
constexpr std::string_view kFileNotFoundText =
    "%s\nThis file does not exist.\nCheck the name and try again.";
constexpr std::string_view kPathNotFoundText =
    "%s\nThis folder does not exist.\nCheck the path and try again.";
constexpr std::string_view kNoSuchDriveText = "%s\nThis drive is not on the machine.";
constexpr std::string_view kNameTooLongText = "%s\nThe name is too long.";
constexpr std::string_view kReadOnlyText = "%s\nThis file is read-only.\nChoose another name.";
constexpr std::string_view kReplaceText = "%s already exists.\nDo you want to replace it?";

struct FileFilter {
  std::string description;  // "Path Files (*.pth)"
  std::string pattern;      // "*.pth", several separated by ';'
};

// The parts of OPENFILENAME that the dialogs read.
struct OpenFileName {
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1 is the first filter
  std::string initialDir;
  std::string defExt;  // without its dot
  uint32_t flags = 0;
};

class FileBrowser {
 public:
  enum class Verdict {
    Stay,      // the dialog went on (into a folder, or to a new pattern)
    Refused,   // text says why; the dialog stays
    Confirm,   // text asks; on Yes the file is path
    Accepted,  // path is the file
  };
  struct Answer {
    Verdict verdict = Verdict::Stay;
    std::string text;
    std::string path;
  };

  // Starts in initialDir when it is a folder, else in the current directory.
  FileBrowser(DosFileSystem& dos, OpenFileName request, bool save);

  const std::string& folder() const { return folder_; }  // "C:\\PTH", "C:\\"
  const std::vector<std::string>& files() const { return files_; }
  // ".." first unless at a root, then the folders, by name.
  const std::vector<std::string>& folders() const { return folders_; }
  // "C:", ... for every drive of the machine.
  std::vector<std::string> drives() const;
  const OpenFileName& request() const { return request_; }
  int filterIndex() const { return filterIndex_; }
  // The pattern the files are listed by: the filter's, or one typed.
  const std::string& pattern() const { return pattern_; }

  void SelectFilter(int index);  // 1-based; out of range is ignored
  // A folder of the list (or ".."), or a path; false when it is none.
  bool OpenFolder(std::string_view name);
  bool SelectDrive(char letter);

  // The name in the file name box when OK is pressed.
  Answer Give(std::string_view typed);

 private:
  void Refresh();
  std::optional<std::string> Resolve(std::string_view typed) const;
  bool IsFolder(std::string path) const;

  DosFileSystem& dos_;
  OpenFileName request_;
  bool save_;
  int filterIndex_ = 1;
  std::string pattern_;
  std::string folder_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

}  // namespace corvane
