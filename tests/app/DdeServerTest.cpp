#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/DdeServer.h"
#include "platform/dde/Ddeml.h"
#include "platform/text/AsciiCase.h"
#include "support/DdeClient.h"
#include "support/PollLoop.h"
#include "support/ServeWhile.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

using testing::DdeClient;

// The main window as the server reaches it: what it was asked, in order.
class FakeWindow : public DdeServerWindow {
 public:
  void SetCaption(std::string_view text) override {
    calls.push_back("caption " + std::string(text));
  }
  void FlashCaption(bool invert) override { calls.push_back(invert ? "flash on" : "flash off"); }
  void SetCommandEditText(std::string_view text) override {
    calls.push_back("edit " + std::string(text));
  }
  // The buffer is not logged as a call of its own. It shows in the log through RunCommand, which
  // writes the buffer as it stands at that moment, so "101 +C:\TEMP /D" also proves that the text
  // was stored before the command ran.
  void SetCommandBuffer(std::string_view text) override { buffer = text; }
  std::string CommandBuffer() const override { return buffer; }
  void RunCommand(unsigned command) override {
    calls.push_back(std::to_string(command) + " " + buffer);
  }
  // The name is recorded before it is folded to upper case, so lookedUp keeps the spelling the
  // server passed. The fold serves the map lookup alone. A hit returns the whole NAME=value
  // string, not just the value.
  std::optional<std::string> FindVariableString(std::string_view name) override {
    lookedUp.emplace_back(name);
    auto found = variables.find(UpperAscii(name));
    if (found == variables.end()) return std::nullopt;
    return found->first + "=" + found->second;
  }
  void AppendTranscript(std::string_view text) override {
    calls.push_back("transcript " + std::string(text));
  }

  std::vector<std::string> calls;
  std::vector<std::string> lookedUp;
  std::string buffer;
  std::map<std::string, std::string> variables{{"PATH", "C:\\DOS;C:\\WINDOWS"}};
};

class DdeServerTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so a test can count on a registered
  // service.
  void SetUp() override { ASSERT_TRUE(server.RegisterDdeService()); }

  // Runs the client while the server serves.
  void Client(const std::function<void(DdeClient&)>& work) {
    testing::ServeWhile(loop, [&] {
      DdeClient client(machine.root());
      work(client);
    });
  }

  // Members are built from here down and destroyed from the bottom up. The server therefore goes
  // before the window and the Ddeml it was given, and the folder outlives everything that works in
  // it.
  testing::TempFolder machine{"corvane-ddeserver"};
  testing::PollLoop loop;
  Ddeml ddeml{machine.root(), &loop};
  FakeWindow window;
  DdeServer server{ddeml, window};
};

TEST_F(DdeServerTest, TheSystemItemsAreServedByteForByte) {
  Client([&](DdeClient& client) {
    HCONV conversation = client.Connect("Corvane", "system");
    ASSERT_TRUE(conversation);
    for (const DdeSystemItem& item : kDdeSystemItems) {
      SCOPED_TRACE(item.name);
      // The reply carries the closing zero of the string as data, so the expected text needs the
      // extra '\0' to match byte for byte.
      EXPECT_EQ(client.Request(conversation, item.name), std::string(item.text) + '\0');
    }
    EXPECT_EQ(client.Request(conversation, "HELP"), std::string(kDdeSystemItems[1].text) + '\0');
    // Named in the SysItems text, but no item of the table.
    EXPECT_EQ(client.Request(conversation, "ItemList"), std::nullopt);
  });
  // The blank at the end belongs to the served text.
  EXPECT_EQ(std::string(kDdeSystemItems[0].text), "Not Available ");
}

TEST_F(DdeServerTest, ARequestAnswersTheWholeStringOfTheVariable) {
  // With "LONG=" in front the answer is 1505 characters.
  window.variables["LONG"] = std::string(1500, 'x');
  struct Case {
    const char* topic;
    std::string item;
    std::string answer;
    std::string lookedUp;
  };
  // In the row with the Q's the item is 4 + 26 = 30 characters. The first 24 are PATH and 20 Q's,
  // a name the window does not have, so the cut shows in lookedUp and the answer is empty.
  const std::vector<Case> cases = {
      // Names are atoms: the server's own topic "PATH" names the item.
      {"SET", "path", "PATH=C:\\DOS;C:\\WINDOWS", "PATH"},
      {"PATH", "PATH", "PATH=C:\\DOS;C:\\WINDOWS", "PATH"},
      {"PATH", "NOTSET", "", "NOTSET"},
      // The item is cut to its first 24 characters before the lookup.
      {"SET", "PATH" + std::string(26, 'Q'), "", "PATH" + std::string(20, 'Q')},
      // Longer than the CommandBuffer, and still answered whole.
      {"SET", "LONG", "LONG=" + std::string(1500, 'x'), "LONG"},
  };
  Client([&](DdeClient& client) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      HCONV conversation = client.Connect("Corvane", c.topic);
      ASSERT_TRUE(conversation);
      // A variable that is not set still gets an answer: an empty string with its closing zero,
      // which differs from the nullopt of an unknown System item.
      EXPECT_EQ(client.Request(conversation, c.item), c.answer + '\0');
    }
  });
  // Each request makes exactly one lookup, in request order. The size is asserted first because
  // the loop below indexes both lists.
  ASSERT_EQ(window.lookedUp.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(window.lookedUp[i], cases[i].lookedUp);
}

TEST_F(DdeServerTest, AnExecuteRunsItsCommandThroughTheMainWindowAndIsAcknowledged) {
  Client([&](DdeClient& client) {
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "path"), "+C:\\TEMP /D"), DDE_FACK);
    // A bad assignment is still acknowledged: the answer says nothing of it.
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "Set"), "=X"), DDE_FACK);
  });
  // Both runs go through the same six steps: busy caption, flash on, edit text, command, caption
  // with the text, flash off. The topic picks the command: path gives 101 and Set gives 109.
  EXPECT_EQ(window.calls, (std::vector<std::string>{
                              "caption PROCESSING DDE EXECUTE TRANSACTION...", "flash on",
                              "edit +C:\\TEMP /D", "101 +C:\\TEMP /D", "caption +C:\\TEMP /D",
                              "flash off", "caption PROCESSING DDE EXECUTE TRANSACTION...",
                              "flash on", "edit =X", "109 =X", "caption =X", "flash off"}));
}

TEST_F(DdeServerTest, OtherTopicsAreRefusedAndAnExecuteOnSystemChangesNothing) {
  Client([&](DdeClient& client) {
    EXPECT_FALSE(client.Connect("Corvane", "Dirkeep"));
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "System"), "/D"), 0u);
  });
  EXPECT_TRUE(window.calls.empty());
  // Starts at a value that cannot be right, so the 0 below shows that TakeRecords really wrote it.
  std::size_t leftOut = 9;
  std::vector<DdeTransactionRecord> records = server.TakeRecords(leftOut);
  EXPECT_EQ(leftOut, 0u);
  // The three records are the refused connect to Dirkeep, the accepted connect to System and the
  // refused execute. The refused ones are recorded too.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].answer, "refused");
  EXPECT_EQ(records[2].type, "execute");
  EXPECT_EQ(records[2].data, "/D");
  EXPECT_EQ(records[2].answer, "refused");
}

TEST_F(DdeServerTest, ALongExecuteRunsItsWholeWordsWithinTheRoomAndNamesTheRest) {
  std::string first(115, 'A');
  // 115 letters, a blank and the 7 characters of +C:\DOS make 123, which fits in 127. The next
  // blank and +C:\TEMP would end at 132, so that word is left out whole.
  std::string text = first + " +C:\\DOS +C:\\TEMP";  // the second word crosses character 127
  Client([&](DdeClient& client) {
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), text), DDE_FACK);
  });
  ASSERT_GE(window.calls.size(), 5u);
  EXPECT_EQ(window.calls[3], "101 " + first + " +C:\\DOS");
  // The dropped word is reported straight after the command has run, before the caption changes
  // again.
  EXPECT_EQ(window.calls[4],
            std::string("transcript ") + std::string(kDdeDroppedWordsText) + "+C:\\TEMP");
}

TEST(DdeExecuteText, CutsAtWholeWordsWithinTheFirst127Characters) {
  struct Case {
    const char* name;
    std::string data;
    std::string text;
    std::string dropped;
  };
  const std::string a127(127, 'a');
  // The first row gives its length of 7 because the literal would otherwise end at the embedded
  // zero. In the row with b and c the 127th character falls inside the c's, so the cut moves back
  // to the blank after the 100 b's. That blank is in neither part. With no blank at all nothing
  // can run, and the whole text is dropped.
  const std::vector<Case> cases = {
      {"short, up to its zero", std::string("/D\0junk", 7), "/D", ""},
      {"exactly 127", a127, a127, ""},
      {"a blank right after the room", a127 + " /D /E", a127, "/D /E"},
      {"a word across the room", std::string(100, 'b') + " " + std::string(40, 'c') + " /D",
       std::string(100, 'b'), std::string(40, 'c') + " /D"},
      {"one word longer than the room", std::string(200, 'd'), "", std::string(200, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dropped;
    EXPECT_EQ(DdeServer::ExecuteText(c.data, dropped), c.text);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST_F(DdeServerTest, TheServiceGoesWhenTheServerIsUnregistered) {
  EXPECT_TRUE(std::filesystem::exists(machine.root() / "dde" / "CORVANE"));
  server.Unregister();
  EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "CORVANE"));
}

TEST_F(DdeServerTest, OnlyTheLastThousandTransactionsAreKeptWithACountOfTheRest) {
  // The callback is called directly with empty handles, so no client or loop is needed to fill the
  // log. Of 1005 transactions 1000 are kept and 5 counted as left out.
  for (int i = 0; i < 1005; ++i)
    server.DDECALLBACK(XTYP_CONNECT, 0, HCONV{}, HSZ{}, HSZ{}, HDDEDATA{}, 0, 0);
  std::size_t leftOut = 0;
  EXPECT_EQ(server.TakeRecords(leftOut).size(), kDdeRecordsKept);
  EXPECT_EQ(leftOut, 5u);
  // Taking the records empties the log and starts the count again.
  EXPECT_TRUE(server.TakeRecords(leftOut).empty());
  EXPECT_EQ(leftOut, 0u);
}

}  // namespace
}  // namespace corvane
