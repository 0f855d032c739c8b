// The host commands of [Programs]: words split as a shell splits them, and
// the program's DOS path found before its file name.

#include <gtest/gtest.h>

#include "platform/HostTempFolder.h"
#include "platform/exec/ProgramMap.h"

namespace corvane::testing {
namespace {

TEST(ProgramMapTest, SplitsWordsAsAShellDoesWithoutExpansion) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> words;
  };
  const Case cases[] = {
      {"xdg-open", std::vector<std::string>{"xdg-open"}},
      {"  /usr/bin/gcc\t-O2   -g ", std::vector<std::string>{"/usr/bin/gcc", "-O2", "-g"}},
      {"sh -c 'echo $HOME; exit 1' x",
       std::vector<std::string>{"sh", "-c", "echo $HOME; exit 1", "x"}},
      {"a\"b c\"d", std::vector<std::string>{"ab cd"}},
      {R"("say \"hi\" \n")", std::vector<std::string>{R"(say "hi" \n)"}},
      {R"(a\ b \'c)", std::vector<std::string>{"a b", "'c"}},
      {"''", std::vector<std::string>{""}},
      {"$HOME ~ *", std::vector<std::string>{"$HOME", "~", "*"}},
      {"", std::vector<std::string>{}},
      {"'open", std::nullopt},
      {"\"open", std::nullopt},
      {"end\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitHostWords(c.text), c.words) << c.text;
}

TEST(ProgramMapTest, TheDosPathWinsOverTheFileNameWithoutRegardToCase) {
  HostTempFolder temp;
  const auto ini = temp.path() / "machine.ini";
  temp.WriteFile("machine.ini",
                 "[Drives]\nC=drive_c\n[Programs]\nnotepad.exe=by-name\n"
                 "C:\\TOOLS\\NOTEPAD.EXE=by-path --flag\nBAD.EXE='open\n"
                 "C:\\TOOLS\\LIST.COM=@dos\nHELLO.BAT=@DOS\nAT.COM=@dos --x\n");
  struct Case {
    std::string dosPath;
    HostCommand::Kind kind;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\NOTEPAD.EXE", HostCommand::Kind::Mapped, {"by-name"}},
      {"c:\\tools\\notepad.exe", HostCommand::Kind::Mapped, {"by-path", "--flag"}},
      {"C:\\WINDOWS\\CLOCK.EXE", HostCommand::Kind::None, {}},
      {"C:\\BAD.EXE", HostCommand::Kind::Malformed, {}},
      // @dos alone maps to a DOS session; with more words it is a host command.
      {"C:\\TOOLS\\LIST.COM", HostCommand::Kind::DosSession, {}},
      {"D:\\HELLO.BAT", HostCommand::Kind::DosSession, {}},
      {"C:\\AT.COM", HostCommand::Kind::Mapped, {"@dos", "--x"}},
  };
  for (const Case& c : cases) {
    const HostCommand command = FindHostCommand(ini, c.dosPath);
    EXPECT_EQ(command.kind, c.kind) << c.dosPath;
    EXPECT_EQ(command.words, c.words) << c.dosPath;
  }
}

}  // namespace
}  // namespace corvane::testing
