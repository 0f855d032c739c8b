#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/Ddeml.h"
#include "support/PollLoop.h"
#include "support/ServeWhile.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

using testing::PollLoop;
using testing::ServeWhile;
using testing::TempFolder;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1};
}

// A server of values: an execute "NAME=value" sets one and posts an advise
// of NAME; an advise request answers "NAME=value". A link on the item
// "Refused" is refused; the execute "leave" unregisters the service.
class ValueServer {
 public:
  ValueServer(const std::filesystem::path& machine, MessageLoop& loop, DdemlOptions options = {})
      : ddeml(machine, &loop, options) {
    ddeml.DdeInitialize(
        instance,
        [this](unsigned type, unsigned, HCONV conversation, HSZ, HSZ item, HDDEDATA data,
               std::uintptr_t data1,
               std::uintptr_t) { return Callback(type, conversation, item, data, data1); },
        0, 0);
    service = ddeml.DdeCreateStringHandle(instance, "Values", CP_WINANSI);
    ddeml.DdeNameService(instance, service, HSZ{}, DNS_REGISTER);
  }

  const DdeServerCounters* Counters() const { return ddeml.ServerCounters("Values"); }

  Ddeml ddeml;
  std::uint32_t instance = 0;
  HSZ service;
  std::map<std::string, std::string> values;
  // The item and data 1 of each XTYP_ADVREQ, and the other transactions.
  std::vector<std::pair<std::string, std::uintptr_t>> adviseRequests;
  std::vector<std::string> seen;

 private:
  HDDEDATA Callback(unsigned type, HCONV conversation, HSZ item, HDDEDATA data,
                    std::uintptr_t data1) {
    switch (type) {
      case XTYP_CONNECT:
        return kDdeTrue;
      case XTYP_ADVSTART:
        seen.push_back("start " + ddeml.StringOf(item));
        return ddeml.StringOf(item) == "Refused" ? kDdeFalse : kDdeTrue;
      case XTYP_ADVSTOP:
        seen.push_back("stop " + ddeml.StringOf(item));
        return HDDEDATA{};
      case XTYP_DISCONNECT:
        seen.push_back("disconnect");
        EXPECT_FALSE(ddeml.HoldsAdviseLink(conversation));
        return HDDEDATA{};
      case XTYP_ADVREQ: {
        std::string name = ddeml.StringOf(item);
        adviseRequests.emplace_back(name, data1);
        std::string text = name + "=" + values[name];
        return ddeml.DdeCreateDataHandle(instance, Bytes(text), 0, item, CF_TEXT, 0);
      }
      case XTYP_EXECUTE: {
        std::string text = ddeml.DataBytes(data);
        text = text.substr(0, text.find('\0'));
        if (text == "leave") {
          ddeml.DdeNameService(instance, service, HSZ{}, DNS_UNREGISTER);
          return HDDEDATA{DDE_FACK};
        }
        std::size_t equals = text.find('=');
        std::string name = text.substr(0, equals);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        values[name] = text.substr(equals + 1);
        HSZ changed = ddeml.DdeCreateStringHandle(instance, name, 0);
        ddeml.DdePostAdvise(instance, HSZ{}, changed);
        ddeml.DdeFreeStringHandle(instance, changed);
        return HDDEDATA{DDE_FACK};
      }
      default:
        return HDDEDATA{};
    }
  }
};

// A client that keeps what XTYP_ADVDATA brings: "ITEM: data", or
// "ITEM: notice" for a warm link.
class WatchClient {
 public:
  explicit WatchClient(const std::filesystem::path& machine) : ddeml(machine, nullptr) {
    ddeml.DdeInitialize(
        instance,
        [this](unsigned type, unsigned, HCONV, HSZ, HSZ item, HDDEDATA data, std::uintptr_t,
               std::uintptr_t) {
          if (type == XTYP_DISCONNECT) got.push_back("disconnect");
          if (type != XTYP_ADVDATA) return HDDEDATA{};
          std::string bytes = ddeml.DataBytes(data);
          got.push_back(ddeml.StringOf(item) + ": " +
                        (data ? bytes.substr(0, bytes.find('\0')) : std::string("notice")));
          return HDDEDATA{DDE_FACK};
        },
        APPCMD_CLIENTONLY, 0);
  }

  HCONV Connect() {
    HSZ service = ddeml.DdeCreateStringHandle(instance, "Values", 0);
    HSZ topic = ddeml.DdeCreateStringHandle(instance, "SET", 0);
    return ddeml.DdeConnect(instance, service, topic, nullptr);
  }

  bool Advise(HCONV conversation, std::string_view item, unsigned type) {
    HSZ handle = ddeml.DdeCreateStringHandle(instance, item, 0);
    HDDEDATA done = ddeml.DdeClientTransaction(std::span<const std::uint8_t>(), conversation,
                                               handle, CF_TEXT, type, 3000, nullptr);
    ddeml.DdeFreeStringHandle(instance, handle);
    return static_cast<bool>(done);
  }

  bool Execute(HCONV conversation, const std::string& text) {
    return static_cast<bool>(ddeml.DdeClientTransaction(Bytes(text), conversation, HSZ{}, CF_TEXT,
                                                        XTYP_EXECUTE, 3000, nullptr));
  }

  // Everything that has come, waiting up to timeoutMs for the first.
  Ddeml::AdviseDelivery Drain(HCONV conversation, unsigned timeoutMs = 0) {
    return ddeml.DeliverAdvise(conversation, timeoutMs);
  }

  Ddeml ddeml;
  std::uint32_t instance = 0;
  std::vector<std::string> got;
};

class DdeAdviseTest : public ::testing::Test {
 protected:
  TempFolder machine{"corvane-advise"};
  PollLoop loop;
};

TEST_F(DdeAdviseTest, HotAndWarmLinksBringEachChangeOnceInOrderUntilStopped) {
  ValueServer server(machine.root(), loop);
  ServeWhile(loop, [&] {
    WatchClient client(machine.root());
    HCONV watch = client.Connect();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(client.ddeml.HoldsAdviseLink(watch));
    ASSERT_TRUE(client.Advise(watch, "A", XTYP_ADVSTART));
    ASSERT_TRUE(client.Advise(watch, "B", XTYP_ADVSTART | XTYPF_NODATA));
    EXPECT_FALSE(client.Advise(watch, "Refused", XTYP_ADVSTART));
    EXPECT_EQ(client.ddeml.DdeGetLastError(client.instance), DMLERR_NOTPROCESSED);
    EXPECT_TRUE(client.ddeml.HoldsAdviseLink(watch));

    // Changes made on another conversation, and on the linked one itself.
    WatchClient other(machine.root());
    HCONV writer = other.Connect();
    for (const char* change : {"A=1", "B=2", "C=9", "a=3"})
      ASSERT_TRUE(other.Execute(writer, change));
    ASSERT_TRUE(client.Execute(watch, "A=4"));
    EXPECT_EQ(client.Drain(watch), Ddeml::AdviseDelivery::Delivered);
    EXPECT_EQ(client.got, (std::vector<std::string>{"A: A=1", "B: notice", "A: A=3", "A: A=4"}));
    EXPECT_EQ(client.Drain(watch), Ddeml::AdviseDelivery::Nothing);

    ASSERT_TRUE(client.Advise(watch, "a", XTYP_ADVSTOP));
    EXPECT_FALSE(client.Advise(watch, "A", XTYP_ADVSTOP));
    ASSERT_TRUE(other.Execute(writer, "A=5"));
    ASSERT_TRUE(other.Execute(writer, "B=6"));
    client.got.clear();
    client.Drain(watch);
    EXPECT_EQ(client.got, (std::vector<std::string>{"B: notice"}));
    ASSERT_TRUE(client.Advise(watch, "B", XTYP_ADVSTOP));
    EXPECT_FALSE(client.ddeml.HoldsAdviseLink(watch));
  });
  // Only hot links ask for their data.
  EXPECT_EQ(server.adviseRequests.size(), 3u);
}

TEST_F(DdeAdviseTest, AClientThatAsksForAcksGetsNothingMoreUntilItAcksThenTheNewestValue) {
  ValueServer server(machine.root(), loop);
  ServeWhile(loop, [&] {
    WatchClient client(machine.root());
    HCONV watch = client.Connect();
    ASSERT_TRUE(client.Advise(watch, "A", XTYP_ADVSTART | XTYPF_ACKREQ));
    WatchClient other(machine.root());
    HCONV writer = other.Connect();
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(other.Execute(writer, "A=" + std::to_string(i)));
    // The first change came; the others waited for its ack, which goes with
    // the first delivery; what changed meanwhile then comes as one notice of
    // the newest value.
    while (client.got.size() < 2 && client.Drain(watch, 3000) == Ddeml::AdviseDelivery::Delivered) {
    }
    EXPECT_EQ(client.got, (std::vector<std::string>{"A: A=1", "A: A=200"}));
    EXPECT_EQ(client.Drain(watch, 200), Ddeml::AdviseDelivery::Nothing);
  });
  // Asked for once before the ack and once after it, for 200 changes.
  ASSERT_EQ(server.adviseRequests.size(), 2u);
  EXPECT_EQ(server.adviseRequests[1].second & 0xFFFF, CADV_LATEACK);
  EXPECT_LE(server.Counters()->peakQueuedFrames, 2u);
}

TEST_F(DdeAdviseTest, AHotLinkWhoseClientDoesNotReadMakesTheServerHoldAtMostOneNotice) {
  ValueServer server(machine.root(), loop);
  const std::string big(60000, 'x');
  ServeWhile(loop, [&] {
    WatchClient client(machine.root());
    HCONV watch = client.Connect();
    ASSERT_TRUE(client.Advise(watch, "A", XTYP_ADVSTART));
    WatchClient other(machine.root());
    HCONV writer = other.Connect();
    // Far more than the socket's buffer takes.
    for (int i = 1; i <= 100; ++i)
      ASSERT_TRUE(other.Execute(writer, "A=" + std::to_string(i) + big));
    while (client.Drain(watch, 300) == Ddeml::AdviseDelivery::Delivered) {
    }
    ASSERT_FALSE(client.got.empty());
    EXPECT_LT(client.got.size(), 100u);
    EXPECT_EQ(client.got.back(), "A: A=100" + big);
  });
  EXPECT_LT(server.adviseRequests.size(), 100u);
  EXPECT_LE(server.Counters()->peakQueuedBytes, big.size() + 1000);
}

TEST_F(DdeAdviseTest, ALinkEndsWhenEitherSideLeaves) {
  ValueServer server(machine.root(), loop);
  ServeWhile(loop, [&] {
    {
      WatchClient client(machine.root());
      HCONV watch = client.Connect();
      ASSERT_TRUE(client.Advise(watch, "A", XTYP_ADVSTART));
    }
    WatchClient client(machine.root());
    HCONV watch = client.Connect();
    ASSERT_TRUE(client.Advise(watch, "A", XTYP_ADVSTART));
    // The server leaves while the link holds.
    ASSERT_TRUE(client.Execute(watch, "leave"));
    EXPECT_EQ(client.Drain(watch, 3000), Ddeml::AdviseDelivery::Ended);
    EXPECT_EQ(client.got, (std::vector<std::string>{"disconnect"}));
    EXPECT_FALSE(client.ddeml.HoldsAdviseLink(watch));
    EXPECT_EQ(client.ddeml.ConversationSocket(watch), -1);
    EXPECT_FALSE(client.ddeml.DdeDisconnect(watch));
  });
  while (loop.RunOnce()) {
  }
  EXPECT_EQ(server.seen, (std::vector<std::string>{"start A", "disconnect", "start A"}));
  EXPECT_EQ(server.Counters(), nullptr);
}

// A conversation is closed when quiet for the idle time-out, unless it holds
// a link: a watcher waits quietly for as long as it likes.
TEST_F(DdeAdviseTest, AConversationThatHoldsALinkOutlivesTheIdleTimeOut) {
  DdemlOptions options;
  options.idleTimeoutMs = 300;
  ValueServer server(machine.root(), loop, options);
  ServeWhile(loop, [&] {
    WatchClient linked(machine.root()), quiet(machine.root());
    HCONV watch = linked.Connect();
    HCONV idle = quiet.Connect();
    ASSERT_TRUE(watch && idle);
    ASSERT_TRUE(linked.Advise(watch, "A", XTYP_ADVSTART));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_FALSE(quiet.Execute(idle, "B=1")) << "the quiet conversation was kept";
    WatchClient other(machine.root());
    ASSERT_TRUE(other.Execute(other.Connect(), "A=7"));
    EXPECT_EQ(linked.Drain(watch, 3000), Ddeml::AdviseDelivery::Delivered);
    EXPECT_EQ(linked.got, (std::vector<std::string>{"A: A=7"}));
    // Once its last link stops, it is quiet like any other.
    ASSERT_TRUE(linked.Advise(watch, "A", XTYP_ADVSTOP));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_FALSE(linked.Execute(watch, "A=8"));
  });
}

}  // namespace
}  // namespace corvane
