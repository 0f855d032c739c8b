#include "command/CommandInterpreter.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "command/ArgumentSplit.h"
#include "command/PathListFile.h"
#include "command/UndoAction.h"
#include "command/UndoHistory.h"
#include "env/EnvironmentBlock.h"
#include "path/DirectoryRun.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Format.h"
#include "setmode/SetMode.h"
#include "settings/SettingsStore.h"

namespace corvane {

namespace {

constexpr std::string_view kNoDirToAdd = "\r\nNo directory specified to add.";
constexpr std::string_view kNoDirToRemove = "\r\nNo directory specified to remove.";
constexpr std::string_view kNoDirToInsert = "\r\nNo directory specified to insert.";
constexpr std::string_view kDirsAdded = "\r\nDirectories in %s added to path.";
constexpr std::string_view kDirsRemoved = "\r\nDirectories in %s removed from path.";
constexpr std::string_view kDirsInserted = "\r\nDirectories in %s inserted in path.";
constexpr std::string_view kPathReadFrom = "\r\nPath read from %s.";
constexpr std::string_view kPathRestored = "\r\nPath Restored.";
constexpr std::string_view kPathSaved = "\r\nCurrent path saved.";
constexpr std::string_view kPathRemoved = "\r\nPath Removed.";
constexpr std::string_view kInvalidSwitch = "\r\nInvalid Switch %s.";
constexpr std::string_view kProcessingScript = "\r\nProcessing Script...%s";
constexpr std::string_view kCannotReadScript = "--->ERROR:\aCannot read script file.";

// Element 0 of the vector of a script line.
constexpr std::string_view kScriptElement0 = "QUILLON SOFTWARE";
// A script line is read at most this many characters at a time.
constexpr std::size_t kScriptLineRoom = 255;

constexpr std::string_view kTargetSwitch = "/ENV=";
constexpr std::string_view kPathName = "PATH";

// Only the ASCII letters a to z change.
void UpperCaseInPlace(char* text) {
  for (; *text != '\0'; ++text) {
    *text = UpperAscii(*text);
  }
}

// The hourglass for the whole of a dispatch, also when it ends early.
class BusyCursor {
 public:
  explicit BusyCursor(EnginePorts& frontend) : frontend_(frontend) {
    frontend_.Request(WindowRequest::BeginBusy);
  }
  ~BusyCursor() { frontend_.Request(WindowRequest::EndBusy); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  EnginePorts& frontend_;
};

// The insert-at-front procedure of the one-text insert forms: the current
// list is kept aside while the new entries collect in an empty one, and is
// hung behind them again when the argument is done.
class InsertAtFront {
 public:
  explicit InsertAtFront(EngineState& state) : state_(state), kept_(std::move(state.dirList)) {
    ++state_.listChanges;
    state_.insertMode = 1;
  }
  ~InsertAtFront() {
    ++state_.listChanges;
    if (!state_.dirList) {
      state_.dirList = std::move(kept_);
    } else {
      DirNode* last = state_.dirList.get();
      while (last->next) last = last->next.get();
      last->next = std::move(kept_);
    }
    state_.insertMode = 0;
  }
  InsertAtFront(const InsertAtFront&) = delete;
  InsertAtFront& operator=(const InsertAtFront&) = delete;

 private:
  EngineState& state_;
  std::unique_ptr<DirNode> kept_;
};

// Sets a flag for one scope and clears it afterwards, whatever it was before.
class FlagOn {
 public:
  explicit FlagOn(uint16_t& flag) : flag_(flag) { flag_ = 1; }
  ~FlagOn() { flag_ = 0; }
  FlagOn(const FlagOn&) = delete;
  FlagOn& operator=(const FlagOn&) = delete;

 private:
  uint16_t& flag_;
};

// The directory texts of the list, in order.
std::vector<std::string> ListTexts(const EngineState& state) {
  std::vector<std::string> texts;
  for (const DirNode* node = state.dirList.get(); node; node = node->next.get())
    texts.push_back(node->text);
  return texts;
}

// The nodes of the list, in order; room is made for sizeHint of them at once.
std::vector<const DirNode*> ListNodes(const EngineState& state, std::size_t sizeHint = 0) {
  std::vector<const DirNode*> nodes;
  nodes.reserve(sizeHint);
  for (const DirNode* node = state.dirList.get(); node; node = node->next.get())
    nodes.push_back(node);
  return nodes;
}

// The hunks that turn the list of nodes after back into before: the nodes
// both share at the start and at the end are passed over by identity, and
// only the stretch between them is compared by text.
std::vector<ListHunk> DiffNodes(const std::vector<const DirNode*>& before,
                                const std::vector<const DirNode*>& after) {
  const std::pair<std::size_t, std::size_t> ends = CommonEnds(before, after);
  const std::size_t prefix = ends.first;
  const std::size_t suffix = ends.second;
  auto texts = [&](const std::vector<const DirNode*>& nodes) {
    std::vector<std::string> stretch;
    for (std::size_t i = prefix; i < nodes.size() - suffix; ++i) stretch.push_back(nodes[i]->text);
    return stretch;
  };
  std::optional<std::string> anchor;
  if (prefix > 0) anchor = after[prefix - 1]->text;
  return DiffStretch(std::move(anchor), prefix, texts(before), texts(after));
}

class DepthCount {
 public:
  explicit DepthCount(int& depth) : depth_(depth) { ++depth_; }
  ~DepthCount() { --depth_; }
  DepthCount(const DepthCount&) = delete;
  DepthCount& operator=(const DepthCount&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Records an argument that edits the list and, once the argument is done,
// makes its inverse the edit that puts back what the argument changed:
// directories taken out go back where they stood, directories put in come
// out again, and an argument that changed nothing has nothing to undo. The
// nodes the argument takes out are kept until then (retiredNodes), so the
// list before is a list of nodes, never a copy of every text; and the nodes
// after one argument are those before the next while nothing changed the
// list in between, so each argument walks the list once.
class CommandInterpreter::ListEditRecord {
 public:
  ListEditRecord(CommandInterpreter& interpreter, std::string_view argument, char inverseLetter)
      : interpreter_(interpreter) {
    if (interpreter.history.Replaying()) return;
    EngineState& state = interpreter.engine.state;
    interpreter.history.RecordCommand(argument, inverseLetter, state.targetName);
    if (interpreter.listNodesKnown_ && interpreter.listNodesAt_ == state.listChanges) {
      before_ = std::move(interpreter.listNodes_);
    } else {
      before_ = ListNodes(state);
    }
    interpreter.listNodesKnown_ = false;
    // A record inside another keeps its nodes where the outer one does.
    owner_ = state.retiredNodes == nullptr;
    if (owner_) state.retiredNodes = &retired_;
    kept_ = state.retiredNodes;
    recorded_ = true;
  }
  ~ListEditRecord() {
    if (!recorded_) return;
    EngineState& state = interpreter_.engine.state;
    // Without the room to keep one, a node went: the list before is gone.
    const bool whole = state.retiredNodes == kept_;
    if (owner_) state.retiredNodes = nullptr;
    if (!whole) return;
    try {
      std::vector<const DirNode*> after = ListNodes(state, before_.size() + 1);
      std::vector<ListHunk> hunks = DiffNodes(before_, after);
      interpreter_.listNodes_ = std::move(after);
      interpreter_.listNodesAt_ = state.listChanges;
      interpreter_.listNodesKnown_ = true;
      interpreter_.history.ReplaceNewestInverse(ListEditAction(state.targetName, std::move(hunks)));
    } catch (...) {
      // Without the room to work it out, the inverse stays the one formed
      // from the letter.
    }
  }
  ListEditRecord(const ListEditRecord&) = delete;
  ListEditRecord& operator=(const ListEditRecord&) = delete;

 private:
  CommandInterpreter& interpreter_;
  std::vector<const DirNode*> before_;
  std::vector<std::unique_ptr<DirNode>> retired_;
  std::vector<std::unique_ptr<DirNode>>* kept_ = nullptr;
  bool owner_ = false;
  bool recorded_ = false;
};

CommandInterpreter::CommandInterpreter(PathEngine& engine, UndoHistory& history)
    : engine(engine), history(history) {}

void CommandInterpreter::TokenizeCommand(std::string& commandBuffer) {
  std::string element0;  // the empty text
  std::vector<char*> vector{element0.data()};
  SplitInPlace(commandBuffer, " ", vector);
  RunCommandLine(vector.size(), vector);
}

uint16_t CommandInterpreter::RunCommandLine(std::size_t count, std::span<char* const> vector) {
  EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    state.checkInvalid = engine.env.settings.InvalidOn() ? 1 : 0;
    state.checkRedundant = engine.env.settings.RedundantOn() ? 1 : 0;
    engine.savedErrorNumber = 0;
    state.batchQuiet = 0;
    state.insertMode = 0;
    scriptLines_ = 0;
    stopped_ = false;

    // Our own copy of the vector, as long as the line needs: no argument is
    // left out.
    count = std::min(count, vector.size());
    std::vector<char*> arguments(vector.begin(),
                                 vector.begin() + static_cast<std::ptrdiff_t>(count));

    state.targetName = kPathName;
    std::optional<std::string> refusal;
    for (std::size_t i = 1; i < count; ++i) {
      if (arguments[i] == nullptr) continue;
      UpperCaseInPlace(arguments[i]);
      std::string_view argument(arguments[i]);
      if (!argument.starts_with(kTargetSwitch)) continue;
      std::string_view name = argument.substr(kTargetSwitch.size());
      if (name.size() > kTargetNameRoom) {
        // A name cut to its room would be another variable's.
        if (!refusal) refusal = Wsprintf(kTargetNameTooLong, {name});
      } else if (name.find('=', 1) != std::string_view::npos) {
        // A name ends at its first '=' past the first character: storing
        // the list would overwrite the variable named by the part before it.
        if (!refusal) refusal = Wsprintf(kTargetNameHoldsEquals, {name});
      } else {
        state.targetName = name;
      }
    }

    frontend.Clear();
    ClearList(engine);
    if (refusal) {
      // Without its target the line must not edit PATH in its place.
      frontend.AppendError(*refusal);
      return 0;
    }
    LoadList(engine);
    if (!history.Replaying()) {
      // What the list came from, for the inverses that put a value back.
      loadedTexts_ = ListTexts(state);
      loadedValue_ = TargetValue();
    }
    if (count > 1) {
      state.startCwd = engine.env.dos.CurrentDirectory(0).value_or(std::string());
      {
        BusyCursor busy(frontend);
        Dispatch(count, arguments);
      }
    }
    StoreList(engine);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(frontend);
  }
  return 0;
}

void CommandInterpreter::Dispatch(std::size_t count, std::span<char* const> vector) {
  count = std::min(count, vector.size());
  for (std::size_t i = 1; i < count && !stopped_; ++i) {
    if (vector[i] != nullptr) DispatchArgument(vector[i]);
  }
}

void CommandInterpreter::DispatchArgument(char* text) {
  UpperCaseInPlace(text);
  std::string_view argument(text);
  // An empty text is no argument (it would otherwise replace the path).
  if (argument.empty()) return;
  switch (argument[0]) {
    case '+':
    case '-':
      AddOrRemove(argument);
      break;
    case '^':
      Insert(argument);
      break;
    case '@':
      RecordValue(argument);
      if (TakeFileName(argument.substr(1)) && FileReplace()) {
        engine.env.frontend.Append(Wsprintf(kPathReadFrom, {engine.state.fileName}));
      }
      break;
    case '/':
      Switch(argument);
      break;
    case '?':
      engine.env.frontend.Request(WindowRequest::Help);
      break;
    case '&':
      EnvFile(argument);
      break;
    default:
      Replace(argument);
      break;
  }
}

void CommandInterpreter::AddOrRemove(std::string_view argument) {
  const bool add = argument[0] == '+';
  const DirectoryOperation operation = add ? DirectoryOperation::Add : DirectoryOperation::Remove;
  ListEditRecord record(*this, argument, add ? '-' : '+');
  EnginePorts& frontend = engine.env.frontend;
  if (argument.size() == 1) {
    frontend.AppendError(add ? kNoDirToAdd : kNoDirToRemove);
    return;
  }
  if (argument[1] == '.') {
    const std::string cwd = engine.state.startCwd;
    ApplyDirectoryOperation(engine, operation, cwd);
    return;
  }
  if (argument[1] == '@') {
    if (!TakeFileName(argument.substr(2))) return;
    const std::string file = engine.state.fileName;
    if (ReadPathFile(engine, file, operation) == 0) {
      frontend.Append(Wsprintf(add ? kDirsAdded : kDirsRemoved, {file}));
    }
    return;
  }
  DirectoryRun run(engine, operation);
  ForEachPiece(argument.substr(1), ';', [&](std::string_view piece) { run.Apply(piece); });
}

void CommandInterpreter::Insert(std::string_view argument) {
  ListEditRecord record(*this, argument, '-');
  if (argument.size() == 1) {
    engine.env.frontend.AppendError(kNoDirToInsert);
    return;
  }
  const char form = argument[1];
  if (form == '+' || form == '^' || form == '-') {
    InsertTwoTexts(argument);
    return;
  }
  InsertAtFront front(engine.state);
  if (form == '.') {
    const std::string cwd = engine.state.startCwd;
    PathAdd(engine, cwd);
  } else if (form == '@') {
    if (!TakeFileName(argument.substr(2))) return;
    const std::string file = engine.state.fileName;
    if (ReadPathFile(engine, file, DirectoryOperation::Add) == 0) {
      engine.env.frontend.Append(Wsprintf(kDirsInserted, {file}));
    }
  } else {
    ForEachPiece(argument.substr(1), ';', [&](std::string_view piece) { PathAdd(engine, piece); });
  }
}

void CommandInterpreter::InsertTwoTexts(std::string_view argument) {
  // The first text runs from after the prefix (commas skipped) to the first
  // comma, the second is everything after that comma; both must be there.
  std::string_view rest = argument.substr(2);
  const std::size_t start = rest.find_first_not_of(',');
  const std::size_t comma = start == std::string_view::npos ? start : rest.find(',', start);
  if (comma == std::string_view::npos || comma + 1 == rest.size()) {
    engine.env.frontend.AppendError(Wsprintf(kInsertTextsMissing, {argument.substr(0, 2)}));
    return;
  }
  const std::string_view first = rest.substr(start, comma - start);
  const std::string_view second = rest.substr(comma + 1);
  FlagOn inserting(engine.state.insertMode);
  switch (argument[1]) {
    case '+':
      PathInsertAfter(engine, first, second);
      break;
    case '^':
      PathInsertBefore(engine, first, second);
      break;
    default:  // '-': the old text first, the new one second
      PathReplace(engine, second, first);
      break;
  }
}

void CommandInterpreter::Replace(std::string_view argument) {
  RecordValue(argument);
  EngineState& state = engine.state;
  ClearList(engine);
  struct QuietOffAfterwards {
    uint16_t& quiet;
    ~QuietOffAfterwards() { quiet = 0; }
  } quietOff{state.quiet};

  // Semicolons only: there is no first piece, and the list stays empty.
  const std::size_t start = argument.find_first_not_of(';');
  if (start == std::string_view::npos) return;
  std::size_t end = argument.find(';', start);
  if (end == std::string_view::npos) end = argument.size();
  std::string_view first = argument.substr(start, end - start);
  first.remove_prefix(std::min(first.find_first_not_of('='), first.size()));
  if (first.empty()) return;

  auto quietAdd = [&](std::string_view piece) {
    FlagOn quiet(state.quiet);
    PathAdd(engine, piece);
  };
  quietAdd(first);
  if (end < argument.size()) ForEachPiece(argument.substr(end + 1), ';', quietAdd);
  engine.env.frontend.Append(kPathReplacedMessage);
}

void CommandInterpreter::Switch(std::string_view argument) {
  EnginePorts& frontend = engine.env.frontend;
  EngineState& state = engine.state;
  if (argument.size() < 2) {
    InvalidSwitch(argument);
    return;
  }
  switch (argument[1]) {
    case 'R':
      RecordValue(argument);
      if (argument.size() == 2) {
        DefaultSaveName(engine);
      } else if (argument[2] != '=') {
        InvalidSwitch(argument);
        return;
      } else if (!TakeFileName(argument.substr(3))) {
        return;
      }
      if (FileReplace()) frontend.Append(kPathRestored);
      break;
    case 'S':
      if (argument.starts_with("/SCR=")) {
        RunScript(std::string(argument.substr(5)));
        return;
      }
      if (argument.size() == 2) {
        DefaultSaveName(engine);
      } else if (argument[2] != '=') {
        InvalidSwitch(argument);
        return;
      } else if (!TakeFileName(argument.substr(3))) {
        return;
      }
      if (SavePathFile(engine, std::string(state.fileName)) == 1) frontend.Append(kPathSaved);
      break;
    case 'C':
      RecordValue(argument);
      state.checkInvalid = 1;
      RemoveInvalid(engine);
      break;
    case 'D':
      RecordValue(argument);
      state.checkRedundant = 1;
      MarkRedundant(engine);
      RemoveRedundant(engine);
      break;
    case 'X':
      RemovePathOrDrive(argument);
      break;
    case 'U':
      if (argument == "/UNHIDE") {
        frontend.Request(WindowRequest::Unhide);
      } else {
        RemovePathOrDrive(argument);
      }
      break;
    case 'N':
      state.pathStyle = 0;
      break;
    case 'W':
      state.pathStyle = 1;
      break;
    case 'L':
      state.pathStyle = 2;
      break;
    case 'E':
      // "/EXIT" closes at once; the rest of the line still runs afterwards.
      if (argument == "/EXIT") frontend.Request(WindowRequest::Close);
      break;
    case 'H':
      frontend.Request(argument == "/HIDE" ? WindowRequest::Hide : WindowRequest::Help);
      break;
    case 'M':
      if (argument == "/MIN") {
        frontend.Request(WindowRequest::Minimize);
      } else if (argument == "/MAX") {
        frontend.Request(WindowRequest::Restore);
      }
      break;
    case 'F':
    case 'Q':
    case 'V':
      break;
    default:
      InvalidSwitch(argument);
      break;
  }
}

void CommandInterpreter::RemovePathOrDrive(std::string_view argument) {
  // "/X" alone removes PATH itself, whatever the target: its value goes
  // back too.
  RecordValue(argument, argument.size() <= 2);
  if (argument.size() > 2) {
    PathRemoveDrive(engine, argument[2]);
    return;
  }
  // Always PATH, whatever the target of the line.
  std::string name(kPathName);
  engine.env.master.RemoveVariable(name);
  ClearList(engine);
  engine.env.frontend.Append(kPathRemoved);
}

void CommandInterpreter::EnvFile(std::string_view argument) {
  EnvContext& env = engine.env;
  // An argument that sets the target in the block directly (or removes it
  // by name) makes the list the block's again, so that the store leaves
  // what it set; a clear of the whole environment still lets the line
  // store its list.
  struct ReloadIfSet {
    CommandInterpreter& interpreter;
    bool removesByName;
    std::optional<std::string> before = interpreter.TargetValue();
    ~ReloadIfSet() {
      std::optional<std::string> after = interpreter.TargetValue();
      if (after != before && (after || removesByName)) interpreter.ReloadList();
    }
  } reload{*this, argument.starts_with("&-@")};
  if (argument.starts_with("&+@")) {
    LoadEnvFile(env, argument.substr(3));
  } else if (argument.starts_with("&-@")) {
    RemoveEnvFileVariables(env, argument.substr(3));
  } else if (argument.starts_with("&/S")) {
    // The name starts at the fifth character, whatever the fourth is; only
    // a form without a fourth character names no file at all.
    if (argument.size() < 4) {
      env.frontend.AppendError(kNoEnvSaveFile);
    } else {
      SaveEnvFile(env, argument.substr(4));
    }
  } else if (argument.starts_with("&/X")) {
    ClearEnvironment(env);
  } else if (argument.starts_with("&@")) {
    ReplaceEnvironment(env, argument.substr(2));
  } else {
    InvalidSwitch(argument);
  }
}

void CommandInterpreter::RecordValue(std::string_view argument, bool pathToo) {
  if (history.Replaying()) return;
  const EngineState& state = engine.state;
  // The list as it stands before this argument: the target's value as it
  // was loaded, byte for byte, while no argument of the line changed the
  // list; else the list as the store would write it.
  std::optional<std::string> listValue = loadedValue_;
  std::vector<std::string> texts = ListTexts(state);
  if (texts != loadedTexts_) {
    listValue.reset();
    for (const std::string& text : texts) {
      if (listValue) {
        listValue->push_back(';');
        listValue->append(text);
      } else {
        listValue = text;
      }
    }
  }
  std::vector<VariableValue> values{{state.targetName, std::move(listValue)}};
  if (pathToo && state.targetName != kPathName) {
    std::string name(kPathName);
    std::optional<std::string_view> path = engine.env.master.ValueOf(name);
    values.push_back({name, path ? std::optional<std::string>(*path) : std::nullopt});
  }
  history.Record(CommandLineAction(argument, state.targetName), ValuesAction(std::move(values)));
}

std::optional<std::string> CommandInterpreter::TargetValue() const {
  std::string name = engine.state.targetName;
  std::optional<std::string_view> value = engine.env.master.ValueOf(name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

void CommandInterpreter::ReloadList() {
  ClearList(engine);
  LoadList(engine);
  if (history.Replaying()) return;
  // Later inverses that put a value back start from the block as it is now.
  loadedTexts_ = ListTexts(engine.state);
  loadedValue_ = TargetValue();
}

bool CommandInterpreter::FileReplace() {
  ClearList(engine);
  const std::string file = engine.state.fileName;
  return ReadPathFile(engine, file, DirectoryOperation::Add) == 0;
}

bool CommandInterpreter::TakeFileName(std::string_view name) {
  if (name.size() > kFileNameRoom) {
    // A name cut to its room would name another file.
    engine.env.frontend.AppendError(Wsprintf(kFileNameTooLong, {name}));
    return false;
  }
  engine.state.fileName = name;
  return true;
}

void CommandInterpreter::InvalidSwitch(std::string_view argument) {
  engine.env.frontend.AppendError(Wsprintf(kInvalidSwitch, {argument}));
}

bool CommandInterpreter::Interrupted() {
  if (stopped_) return true;
  if (!interruptRequested || !interruptRequested()) return false;
  Stop(kScriptInterrupted);
  return true;
}

void CommandInterpreter::Stop(std::string_view error) {
  stopped_ = true;
  engine.env.frontend.AppendError(error);
}

void CommandInterpreter::RunScript(std::string_view fileName) {
  EnginePorts& frontend = engine.env.frontend;
  frontend.Append(Wsprintf(kProcessingScript, {fileName}));
  if (scriptDepth >= kScriptDepthLimit) {
    frontend.AppendError(kScriptsTooDeep);
    return;
  }
  std::optional<DosTextReader> reader = DosTextReader::Open(engine.env.dos, fileName);
  if (!reader) {
    frontend.AppendError(kCannotReadScript);
    return;
  }
  DepthCount depth(scriptDepth);
  std::string element0(kScriptElement0);
  std::string line;
  std::vector<char*> vector;
  while (!Interrupted() && reader->ReadLine(line, kScriptLineRoom)) {
    if (scriptLines_ >= scriptLineLimit) {
      Stop(Wsprintf(kScriptWorkTooLong, {static_cast<long>(scriptLineLimit)}));
      return;
    }
    ++scriptLines_;
    // The vector grows with the line: every argument of it runs.
    vector.assign(1, element0.data());
    SplitInPlace(line, " \r\n", vector);
    Dispatch(vector.size(), vector);
  }
  // A read error part-way is no end of the script.
  if (reader->Failed()) frontend.AppendError(kCannotReadScript);
}

}  // namespace corvane
