// The reader and writer of path list files.

#include "command/PathListFile.h"

#include <new>
#include <optional>
#include <string>

#include "env/EnvironmentBlock.h"
#include "path/DirectoryRun.h"
#include "platform/dos/TextFile.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::string_view kCannotRead = "\r\nERROR: Cannot read from %s.\r\n";
constexpr std::string_view kBadFormat = "Cannot read this file. File format is bad.";
constexpr std::string_view kSaveFailed = "\r\nPath Save Failed. Cannot write to %s.\r\n";

// A line is read in pieces of at most this many characters, and only the
// first kLineKept of a piece are looked at.
constexpr std::size_t kLineRead = 255;
constexpr std::size_t kLineKept = 250;

// ASCII letters, digits and punctuation.
bool IsDirectoryCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x21 && byte <= 0x7E;
}

// The first word starts at start and ends at the first blank, CR or LF.
std::size_t WordEnd(std::string_view line, std::size_t start) {
  std::size_t end = start;
  while (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n') ++end;
  return end;
}

}  // namespace

uint16_t ReadPathFile(PathEngine& engine, std::string_view fileName, DirectoryOperation op) {
  EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    std::optional<DosTextReader> reader = DosTextReader::Open(engine.env.dos, fileName);
    if (!reader) {
      if (!state.batchQuiet) frontend.AppendError(Wsprintf(kCannotRead, {fileName}));
      return ENV_CANNOT_OPEN;
    }
    std::string line;
    std::string directory;
    DirectoryRun run(engine, op);
    while (reader->ReadLine(line, kLineRead)) {
      if (line.size() > kLineKept) line.resize(kLineKept);
      const std::size_t start = SkipBlanks(line);
      if (start == line.size()) continue;
      directory.assign(line, start, WordEnd(line, start) - start);
      for (char c : directory) {
        if (IsDirectoryCharacter(c)) continue;
        if (!state.batchQuiet) frontend.AppendError(kBadFormat);
        return ENV_BAD_FORMAT;  // the reader closes the file
      }
      UpperCaseAscii(directory);
      const uint32_t errorsBefore = engine.memoryErrors;
      run.Apply(directory);
      if (engine.memoryErrors != errorsBefore) return ENV_BAD_FORMAT;
    }
    // A read error part-way is no end of file: say so rather than report
    // the directories read so far as the whole file.
    if (reader->Failed()) {
      if (!state.batchQuiet) frontend.AppendError(Wsprintf(kCannotRead, {fileName}));
      return ENV_CANNOT_OPEN;
    }
    return ENV_DONE;
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  return ENV_BAD_FORMAT;
}

uint16_t SavePathFile(PathEngine& engine, std::string_view fileName) {
  EnginePorts& frontend = engine.env.frontend;
  try {
    std::optional<DosTextWriter> writer = DosTextWriter::Create(engine.env.dos, fileName);
    bool written = writer.has_value();
    for (const DirNode* node = engine.state.dirList.get(); written && node; node = node->next.get())
      written = writer->Write(node->text) && writer->Write("\n");
    // Commit puts the new file in place of the old one only when every
    // write went through.
    if (written) written = writer->Commit();
    if (written) return 1;
    writer.reset();  // the temporary file goes; an older file stays
    frontend.AppendError(Wsprintf(kSaveFailed, {fileName}));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  return 0;
}

void DefaultSaveName(PathEngine& engine) {
  engine.state.fileName.assign(kDefaultSaveFileName);
}

}  // namespace corvane
