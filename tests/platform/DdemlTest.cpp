#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/DdeFrame.h"
#include "platform/dde/DdeSocketFolder.h"
#include "platform/dde/Ddeml.h"
#include "support/DdeClient.h"
#include "support/PollLoop.h"
#include "support/ServeWhile.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

using testing::DdeClient;
using testing::PollLoop;
using testing::ServeWhile;
using testing::TempFolder;

// A server that takes the topic "Path" (in any case), answers a request
// with "ITEM=value" and acknowledges every execute but "nak".
class DdeServer {
 public:
  DdeServer(const std::filesystem::path& machine, MessageLoop& loop, DdemlOptions options = {})
      : ddeml(machine, &loop, options) {
    ddeml.DdeInitialize(
        instance,
        [this](unsigned type, unsigned, HCONV, HSZ topic, HSZ item, HDDEDATA data, std::uintptr_t,
               std::uintptr_t) { return Callback(type, topic, item, data); },
        0, 0);
    pathTopic = ddeml.DdeCreateStringHandle(instance, "PATH", CP_WINANSI);
  }

  bool Register(std::string_view service = "Corvane") {
    HSZ handle = ddeml.DdeCreateStringHandle(instance, service, CP_WINANSI);
    return static_cast<bool>(ddeml.DdeNameService(instance, handle, HSZ{}, DNS_REGISTER));
  }

  bool Unregister(std::string_view service) {
    HSZ handle = ddeml.DdeCreateStringHandle(instance, service, CP_WINANSI);
    return static_cast<bool>(ddeml.DdeNameService(instance, handle, HSZ{}, DNS_UNREGISTER));
  }

  const DdeServerCounters& Counters(std::string_view service = "Corvane") const {
    return *ddeml.ServerCounters(service);
  }

  Ddeml ddeml;
  std::uint32_t instance = 0;
  HSZ pathTopic;
  std::vector<std::string> executes;
  std::vector<std::string> seen;

 private:
  HDDEDATA Callback(unsigned type, HSZ topic, HSZ item, HDDEDATA data) {
    switch (type) {
      case XTYP_CONNECT:
        seen.push_back("connect " + ddeml.StringOf(topic));
        return ddeml.DdeCmpStringHandles(topic, pathTopic) == 0 ? kDdeTrue : kDdeFalse;
      case XTYP_REQUEST: {
        seen.push_back("request " + ddeml.StringOf(item));
        std::string text = ddeml.StringOf(item) + "=value";
        return ddeml.DdeCreateDataHandle(
            instance,
            std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1), 0,
            item, CF_TEXT, 0);
      }
      case XTYP_EXECUTE: {
        char buffer[128] = {};
        ddeml.DdeGetData(data, std::span(reinterpret_cast<std::uint8_t*>(buffer), 127), 0);
        executes.emplace_back(buffer);
        return HDDEDATA{executes.back() == "nak" ? 0u : DDE_FACK};
      }
      case XTYP_DISCONNECT:
        seen.push_back("disconnect");
        return HDDEDATA{};
      default:
        return HDDEDATA{};
    }
  }
};

class DdemlTest : public ::testing::Test {
 protected:
  TempFolder machine{"corvane-dde"};
  PollLoop loop;
};

TEST_F(DdemlTest, StringHandlesAreSharedWithoutRegardToCaseAndCounted) {
  Ddeml ddeml(machine.root(), nullptr);
  std::uint32_t instance = 0;
  ASSERT_EQ(ddeml.DdeInitialize(
                instance,
                [](unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, std::uintptr_t, std::uintptr_t) {
                  return HDDEDATA{};
                },
                APPCMD_CLIENTONLY, 0),
            DMLERR_NO_ERROR);
  HSZ upper = ddeml.DdeCreateStringHandle(instance, "PATH", CP_WINANSI);
  HSZ lower = ddeml.DdeCreateStringHandle(instance, "path", 0);
  HSZ other = ddeml.DdeCreateStringHandle(instance, "SET", 0);
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(ddeml.DdeCmpStringHandles(upper, lower), 0);
  EXPECT_NE(ddeml.DdeCmpStringHandles(upper, other), 0);
  // The first text made names the handle.
  char buffer[3];
  EXPECT_EQ(ddeml.DdeQueryString(instance, lower, buffer, 0), 2u);
  EXPECT_STREQ(buffer, "PA");
  EXPECT_EQ(ddeml.DdeQueryString(instance, lower, {}, 0), 4u);
  // Freed once per making.
  EXPECT_TRUE(ddeml.DdeFreeStringHandle(instance, upper));
  EXPECT_EQ(ddeml.StringOf(lower), "PATH");
  EXPECT_TRUE(ddeml.DdeFreeStringHandle(instance, lower));
  EXPECT_EQ(ddeml.StringOf(lower), "");
  EXPECT_FALSE(ddeml.DdeCreateStringHandle(instance, std::string(256, 'x'), 0));
}

TEST_F(DdemlTest, DataHandlesHoldTheirBytesAtTheirOffset) {
  Ddeml ddeml(machine.root(), nullptr);
  std::uint32_t instance = 0;
  ddeml.DdeInitialize(
      instance,
      [](unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, std::uintptr_t, std::uintptr_t) {
        return HDDEDATA{};
      },
      0, 0);
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  HDDEDATA data = ddeml.DdeCreateDataHandle(instance, bytes, 2, HSZ{}, CF_TEXT, 0);
  EXPECT_EQ(ddeml.DdeGetData(data, {}, 0), 5u);
  std::uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(ddeml.DdeGetData(data, out, 1), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0, 'a', 'b', 'c'}));
  EXPECT_EQ(ddeml.DdeGetData(data, out, 6), 0u);
  EXPECT_TRUE(ddeml.DdeFreeDataHandle(data));
  EXPECT_FALSE(ddeml.DdeFreeDataHandle(data));
  EXPECT_EQ(ddeml.DdeGetData(data, out, 0), 0u);
}

TEST_F(DdemlTest, AClientConnectsRequestsAndExecutes) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  struct stat folder = {}, socket = {};
  ASSERT_EQ(stat((machine.root() / "dde").c_str(), &folder), 0);
  ASSERT_EQ(stat((machine.root() / "dde" / "CORVANE").c_str(), &socket), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(socket.st_mode & 0777, 0600u);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));

  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    // The service and the topic are names without case.
    HCONV conversation = client.Connect("corVANE", "path");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(client.Request(conversation, "Windir"), std::string("Windir=value\0", 13));
    EXPECT_EQ(client.Execute(conversation, "+C:\\DOS"), DDE_FACK);
    EXPECT_EQ(client.Execute(conversation, "nak"), 0u);
    EXPECT_EQ(client.LastError(), DMLERR_NOTPROCESSED);
    EXPECT_TRUE(client.ddeml.DdeDisconnect(conversation));

    EXPECT_FALSE(client.Connect("Corvane", "System"));
    EXPECT_EQ(client.ddeml.LastConnectFailure(client.instance), DdeConnectFailure::TopicRefused);
    EXPECT_FALSE(client.Connect("Nobody", "PATH"));
    EXPECT_EQ(client.ddeml.LastConnectFailure(client.instance), DdeConnectFailure::NoServer);
    EXPECT_EQ(client.LastError(), DMLERR_NO_CONV_ESTABLISHED);
  });
  // The disconnect reaches the server once its loop reads it.
  while (loop.RunOnce()) {
  }
  EXPECT_EQ(server.executes, (std::vector<std::string>{"+C:\\DOS", "nak"}));
  // The topic arrives as the server's own handle of the name.
  EXPECT_EQ(server.seen, (std::vector<std::string>{"connect PATH", "request Windir", "disconnect",
                                                   "connect System"}));
}

TEST_F(DdemlTest, AnExecuteGivenAsAHandleFreesItUnlessTheApplicationOwnsIt) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    HCONV conversation = client.Connect("Corvane", "PATH");
    const std::uint8_t text[] = {'/', 'D', 0};
    for (unsigned flags : {0u, HDATA_APPOWNED}) {
      HDDEDATA data =
          client.ddeml.DdeCreateDataHandle(client.instance, text, 0, HSZ{}, CF_TEXT, flags);
      std::uint32_t result = 0;
      EXPECT_TRUE(client.ddeml.DdeClientTransaction(data, kDataIsHandle, conversation, HSZ{},
                                                    CF_TEXT, XTYP_EXECUTE, 3000, &result));
      EXPECT_EQ(result, DDE_FACK);
      EXPECT_EQ(client.ddeml.DdeFreeDataHandle(data), flags == HDATA_APPOWNED);
    }
  });
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/D", "/D"}));
}

TEST_F(DdemlTest, AMachineFolderDeepInTheTreeWorks) {
  std::filesystem::path deep = machine.MakeDir(std::string(60, 'a') + "/" + std::string(60, 'b'));
  ASSERT_GT(deep.string().size(), sizeof(sockaddr_un{}.sun_path));
  DdeServer server(deep, loop);
  ASSERT_TRUE(server.Register());
  ServeWhile(loop, [&] {
    DdeClient client(deep);
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/D"), DDE_FACK);
  });
}

TEST_F(DdemlTest, ASocketLeftByADeadCopyIsReplacedAndALiveOneIsNot) {
  // A socket bound and closed without removal, as a killed server leaves it.
  ASSERT_TRUE(DdeSocketFolder::Open(machine.root()));
  {
    MachineResult<DdeListener> stale =
        DdeSocketFolder::Open(machine.root()).value().Listen("CORVANE");
    ASSERT_TRUE(stale);
    close(stale.value().fd);
  }
  DdeClient early(machine.root());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(early.Connect("Corvane", "PATH"));
  // A server that is gone fails at once, not after a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(early.ddeml.LastConnectFailure(early.instance), DdeConnectFailure::NoServer);

  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  DdeServer second(machine.root(), loop);
  EXPECT_FALSE(second.Register());
  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/D"), DDE_FACK);
  });
  EXPECT_EQ(server.executes.size(), 1u);
  EXPECT_TRUE(second.executes.empty());
}

TEST_F(DdemlTest, UnregisteringRemovesTheSocketAndEndsTheService) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  HSZ service = server.ddeml.DdeCreateStringHandle(server.instance, "CORVANE", 0);
  EXPECT_TRUE(server.ddeml.DdeNameService(server.instance, service, HSZ{}, DNS_UNREGISTER));
  EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "CORVANE"));
  DdeClient client(machine.root());
  EXPECT_FALSE(client.Connect("Corvane", "PATH"));
  // A client-only instance cannot register.
  HSZ name = client.ddeml.DdeCreateStringHandle(client.instance, "Other", 0);
  EXPECT_FALSE(client.ddeml.DdeNameService(client.instance, name, HSZ{}, DNS_REGISTER));
  EXPECT_EQ(client.LastError(), DMLERR_DLL_USAGE);
}

TEST_F(DdemlTest, APeerOfAnotherUserIsRefused) {
  DdemlOptions options;
  options.ownUid = geteuid() + 1;  // the server takes us for another user
  DdeServer server(machine.root(), loop, options);
  ASSERT_TRUE(server.Register());
  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    EXPECT_FALSE(client.Connect("Corvane", "PATH"));
  });
  EXPECT_EQ(server.Counters().refusedPeers, 1u);
  EXPECT_TRUE(server.seen.empty());
  EXPECT_TRUE(PeerAllowed(geteuid(), geteuid()));
  EXPECT_FALSE(PeerAllowed(geteuid(), geteuid() + 1));
  EXPECT_FALSE(PeerAllowed(-1, geteuid()));
}

// A raw socket to the service, for peers that break the rules.
int RawConnect(const std::filesystem::path& machine, std::string_view service = "CORVANE") {
  int fd = -1;
  DdeSocketFolder::Open(machine).value().Connect(service, fd, 1000);
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::string ConnectFrame(std::string_view service = "CORVANE") {
  return *EncodeFrame(Frame{FrameKind::Connect, 1, 0, 0, "PATH", std::string(service)});
}

std::string ExecuteFrame(std::string_view text, std::uint32_t transaction = 2) {
  return *EncodeFrame(Frame{FrameKind::Execute, transaction, 0, 0, "", std::string(text) + '\0'});
}

// A second service of the same library on an instance of its own, as the
// program's CorvaneWatch is beside Corvane: it takes any topic and records
// its executes; the execute "leave" unregisters the service from within the
// callback.
class OtherInstance {
 public:
  explicit OtherInstance(Ddeml& ddeml) : ddeml_(ddeml) {
    ddeml_.DdeInitialize(
        instance_,
        [this](unsigned type, unsigned, HCONV, HSZ, HSZ, HDDEDATA data, std::uintptr_t,
               std::uintptr_t) {
          if (type == XTYP_EXECUTE) {
            char buffer[128] = {};
            ddeml_.DdeGetData(data, std::span(reinterpret_cast<std::uint8_t*>(buffer), 127), 0);
            executes.emplace_back(buffer);
            if (executes.back() == "leave") NameService(registered_, DNS_UNREGISTER);
            return HDDEDATA{DDE_FACK};
          }
          return type == XTYP_CONNECT ? kDdeTrue : HDDEDATA{};
        },
        0, 0);
  }

  bool NameService(std::string_view service, unsigned flags) {
    if (flags & DNS_REGISTER) registered_ = service;
    HSZ handle = ddeml_.DdeCreateStringHandle(instance_, service, CP_WINANSI);
    return static_cast<bool>(ddeml_.DdeNameService(instance_, handle, HSZ{}, flags));
  }

  std::vector<std::string> executes;

 private:
  Ddeml& ddeml_;
  std::uint32_t instance_ = 0;
  std::string registered_;
};

struct stat SocketFile(const std::filesystem::path& machine, const char* name) {
  struct stat info = {};
  stat((machine / "dde" / name).c_str(), &info);
  return info;
}

// The next frame on a raw socket, waiting at most timeoutMs; none when the
// server closed it first or nothing came.
std::optional<Frame> ReadFrame(int fd, int timeoutMs = 3000) {
  FrameReader reader;
  Frame frame;
  while (reader.Next(frame) != FrameReader::Status::Frame) {
    pollfd in = {fd, POLLIN, 0};
    char chunk[512];
    ssize_t got = 0;
    if (poll(&in, 1, timeoutMs) <= 0 || (got = recv(fd, chunk, sizeof chunk, 0)) <= 0)
      return std::nullopt;
    reader.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
  }
  return frame;
}

TEST_F(DdemlTest, TheServicesOfOneLibraryListenOnOneSocketReachedByEachName) {
  DdeServer server(machine.root(), loop);
  OtherInstance watch(server.ddeml);
  ASSERT_TRUE(server.Register("Corvane"));
  ASSERT_TRUE(watch.NameService("Watch", DNS_REGISTER));
  // The second name is a link to the first one's socket: no socket of its own.
  const struct stat corvane = SocketFile(machine.root(), "CORVANE");
  const struct stat other = SocketFile(machine.root(), "WATCH");
  EXPECT_TRUE(S_ISSOCK(other.st_mode));
  EXPECT_EQ(other.st_mode & 0777, 0600u);
  EXPECT_EQ(other.st_ino, corvane.st_ino);
  EXPECT_EQ(other.st_nlink, 2u);
  EXPECT_EQ(&server.Counters("Corvane"), &server.Counters("Watch"));
  // A service is one library's once.
  EXPECT_FALSE(OtherInstance(server.ddeml).NameService("corvane", DNS_REGISTER));

  // A peer reaches the socket by either name, and its connect says which
  // service it talks to.
  struct Case {
    const char* socket;
    const char* service;
    bool accepted;
  };
  const Case cases[] = {
      {"CORVANE", "CORVANE", true}, {"CORVANE", "WATCH", true}, {"WATCH", "WATCH", true},
      {"WATCH", "CORVANE", true},   {"WATCH", "NOBODY", false}, {"CORVANE", "", false},
  };
  ServeWhile(loop, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.socket) + " naming " + c.service);
      int fd = RawConnect(machine.root(), c.socket);
      ASSERT_GE(fd, 0);
      SendAll(fd, ConnectFrame(c.service));
      std::optional<Frame> reply = ReadFrame(fd);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->kind, FrameKind::ConnectReply);
      EXPECT_EQ(reply->status, c.accepted ? 1 : 0);
      if (c.accepted) {
        SendAll(fd, ExecuteFrame(std::string(c.service) + " by " + c.socket));
        std::optional<Frame> done = ReadFrame(fd);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->status, DDE_FACK);
      } else {
        EXPECT_FALSE(ReadFrame(fd));  // closed
      }
      close(fd);
    }
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("watch", "PATH"), "client"), DDE_FACK);
  });
  EXPECT_EQ(server.executes, (std::vector<std::string>{"CORVANE by CORVANE", "CORVANE by WATCH"}));
  EXPECT_EQ(watch.executes,
            (std::vector<std::string>{"WATCH by CORVANE", "WATCH by WATCH", "client"}));
}

TEST_F(DdemlTest, UnregisteringOneServiceRemovesOnlyItsNameAndTheLastClosesTheSocket) {
  DdeServer server(machine.root(), loop);
  OtherInstance watch(server.ddeml);
  ASSERT_TRUE(server.Register("Corvane"));
  ASSERT_TRUE(watch.NameService("Watch", DNS_REGISTER));
  const ino_t socket = SocketFile(machine.root(), "CORVANE").st_ino;
  DdeClient client(machine.root());
  HCONV toCorvane, toWatch;
  ServeWhile(loop, [&] {
    toCorvane = client.Connect("Corvane", "PATH");
    toWatch = client.Connect("Watch", "PATH");
    EXPECT_EQ(client.Execute(toCorvane, "/BEFORE"), DDE_FACK);
  });

  // The first service goes: the socket lives on under the other's name.
  ASSERT_TRUE(server.Unregister("Corvane"));
  EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "CORVANE"));
  EXPECT_EQ(SocketFile(machine.root(), "WATCH").st_nlink, 1u);
  ServeWhile(loop, [&] {
    EXPECT_EQ(client.Execute(toCorvane, "/GONE"), 0u);
    EXPECT_EQ(client.LastError(), DMLERR_SERVER_DIED);
    EXPECT_EQ(client.Execute(toWatch, "/KEPT"), DDE_FACK);
    EXPECT_FALSE(client.Connect("Corvane", "PATH"));
    EXPECT_EQ(client.ddeml.LastConnectFailure(client.instance), DdeConnectFailure::NoServer);
    // Its name reaches the socket no more, and the other name does not
    // lead to it either.
    int fd = RawConnect(machine.root(), "WATCH");
    SendAll(fd, ConnectFrame("CORVANE"));
    std::optional<Frame> reply = ReadFrame(fd);
    EXPECT_TRUE(reply && reply->status == 0);
    close(fd);
  });

  // Registered again, it is linked to the socket that is left.
  ASSERT_TRUE(server.Register("Corvane"));
  EXPECT_EQ(SocketFile(machine.root(), "CORVANE").st_ino, socket);
  ServeWhile(loop, [&] {
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/AGAIN"), DDE_FACK);
  });

  // The last name closes the socket; the next service binds one anew.
  ASSERT_TRUE(watch.NameService("Watch", DNS_UNREGISTER));
  ASSERT_TRUE(server.Unregister("Corvane"));
  EXPECT_TRUE(std::filesystem::is_empty(machine.root() / "dde"));
  EXPECT_EQ(server.ddeml.ServerCounters("Corvane"), nullptr);
  ServeWhile(loop, [&] { EXPECT_EQ(client.Execute(toWatch, "/END"), 0u); });
  ASSERT_TRUE(watch.NameService("Watch", DNS_REGISTER));
  ASSERT_TRUE(server.Register("Corvane"));
  ServeWhile(loop, [&] {
    HCONV leaving = client.Connect("Watch", "PATH");
    EXPECT_EQ(client.Execute(leaving, "/NEW"), DDE_FACK);
    toCorvane = client.Connect("Corvane", "PATH");
    // Unregistered within its own transaction: the answer still comes, and
    // then the conversation ends; the other service's goes on.
    EXPECT_EQ(client.Execute(leaving, "leave"), DDE_FACK);
    EXPECT_EQ(client.Execute(leaving, "/AFTER"), 0u);
    EXPECT_EQ(client.LastError(), DMLERR_SERVER_DIED);
    EXPECT_EQ(client.Execute(toCorvane, "/STAYS"), DDE_FACK);
  });
  EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "WATCH"));
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/BEFORE", "/AGAIN", "/STAYS"}));
  EXPECT_EQ(watch.executes, (std::vector<std::string>{"/KEPT", "/NEW", "leave"}));
}

// A linked name meets what a bound one does: a socket left by a dead copy
// is replaced, one a live program serves is not.
TEST_F(DdemlTest, ALinkedNameReplacesADeadCopysSocketAndNotALiveOne) {
  {
    MachineResult<DdeListener> stale =
        DdeSocketFolder::Open(machine.root()).value().Listen("WATCH");
    ASSERT_TRUE(stale);
    close(stale.value().fd);
  }
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register("Corvane"));
  ASSERT_TRUE(server.Register("Watch"));
  EXPECT_EQ(SocketFile(machine.root(), "WATCH").st_ino,
            SocketFile(machine.root(), "CORVANE").st_ino);

  DdeServer second(machine.root(), loop);
  ASSERT_TRUE(second.Register("Second"));
  EXPECT_FALSE(second.Register("Watch"));
  EXPECT_EQ(SocketFile(machine.root(), "WATCH").st_ino,
            SocketFile(machine.root(), "CORVANE").st_ino);
  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("Watch", "PATH"), "/D"), DDE_FACK);
  });
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/D"}));
  EXPECT_TRUE(second.executes.empty());
}

// What linkat fails with in the next test.
int linkError = 0;
int FailingLink(int, const char*, int, const char*, int) {
  errno = linkError;
  return -1;
}

// Where the folder takes no links, a further service gets a socket of its
// own; any other failure to link is a failure to register.
TEST_F(DdemlTest, WithoutHardLinksAServiceListensOnASocketOfItsOwn) {
  struct Case {
    int error;
    bool ownSocket;
  };
  for (const Case& c :
       {Case{EPERM, true}, Case{EOPNOTSUPP, true}, Case{EXDEV, true}, Case{EACCES, false}}) {
    SCOPED_TRACE(std::strerror(c.error));
    linkError = c.error;
    DdemlOptions options;
    options.linkName = FailingLink;
    DdeServer server(machine.root(), loop, options);
    OtherInstance watch(server.ddeml);
    ASSERT_TRUE(server.Register("Corvane"));
    ASSERT_EQ(watch.NameService("Watch", DNS_REGISTER), c.ownSocket);
    if (!c.ownSocket) {
      EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "WATCH"));
      continue;
    }
    EXPECT_NE(SocketFile(machine.root(), "WATCH").st_ino,
              SocketFile(machine.root(), "CORVANE").st_ino);
    EXPECT_NE(&server.Counters("Corvane"), &server.Counters("Watch"));
    ServeWhile(loop, [&] {
      DdeClient client(machine.root());
      EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/C"), DDE_FACK);
      EXPECT_EQ(client.Execute(client.Connect("Watch", "PATH"), "/W"), DDE_FACK);
      // Each socket leads to its own service only.
      int fd = RawConnect(machine.root(), "WATCH");
      SendAll(fd, ConnectFrame("CORVANE"));
      std::optional<Frame> reply = ReadFrame(fd);
      EXPECT_TRUE(reply && reply->status == 0);
      close(fd);
    });
    EXPECT_EQ(server.executes, (std::vector<std::string>{"/C"}));
    EXPECT_EQ(watch.executes, (std::vector<std::string>{"/W"}));
    ASSERT_TRUE(watch.NameService("Watch", DNS_UNREGISTER));
    EXPECT_FALSE(std::filesystem::exists(machine.root() / "dde" / "WATCH"));
    EXPECT_TRUE(std::filesystem::exists(machine.root() / "dde" / "CORVANE"));
  }
}

TEST_F(DdemlTest, BrokenPeersAreRefusedWithoutEffectAndOthersAreServed) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  std::string tooLong = ExecuteFrame("x");
  tooLong[0] = tooLong[1] = tooLong[2] = '\xff';
  struct Case {
    const char* name;
    std::string bytes;
    bool closeAfter;
  };
  const Case cases[] = {
      {"an execute before the connect", ExecuteFrame("/NOCONNECT"), false},
      {"a length over the bound", ConnectFrame() + tooLong, false},
      {"a kind that does not exist",
       ConnectFrame() + std::string("\x0b\0\0\0\x63", 5) + std::string(11, 'x'), false},
      {"half a frame, then the peer dies", ConnectFrame() + ExecuteFrame("/HALF").substr(0, 12),
       true},
      {"half a frame, and the peer stays", ConnectFrame() + ExecuteFrame("/STAYS").substr(0, 9),
       false},
  };
  std::vector<int> open;
  for (const Case& c : cases) {
    int fd = RawConnect(machine.root());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.bytes);
    if (c.closeAfter) {
      close(fd);
    } else {
      open.push_back(fd);
    }
  }
  ServeWhile(loop, [&] {
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/GOOD"), DDE_FACK);
  });
  while (loop.RunOnce()) {
  }
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/GOOD"}));
  EXPECT_EQ(server.Counters().malformedFrames, 2u);
  for (int fd : open) close(fd);
}

TEST_F(DdemlTest, APeerThatTakesNoAnswersHoldsOnlyABoundedQueue) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  int fd = RawConnect(machine.root());
  ASSERT_GE(fd, 0);
  // Small buffers, so that the answers back up soon.
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  SendAll(fd, ConnectFrame());
  std::string many;
  for (std::uint32_t i = 0; i < 2000; ++i)
    many += *EncodeFrame(Frame{FrameKind::Request, i + 2, CF_TEXT, 0, std::string(200, 'i'), ""});
  std::thread writer([&] {
    std::size_t sent = 0;
    while (sent < many.size()) {
      ssize_t put = send(fd, many.data() + sent, many.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
  });
  ServeWhile(loop, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/OTHER"), DDE_FACK);
  });
  const DdeServerCounters& counters = server.Counters();
  EXPECT_LE(counters.peakQueuedFrames, kMaxQueuedFramesPerLink + 1);
  EXPECT_LE(counters.peakBufferedBytes, kMaxFrameBody + 16 * 1024);
  EXPECT_LT(server.seen.size(), 2000u);  // the rest waits for the peer to read
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/OTHER"}));
  shutdown(fd, SHUT_RDWR);
  writer.join();
  close(fd);
}

TEST_F(DdemlTest, FiftyClientsAtOnceAreEachServedInTheirOrder) {
  constexpr int kClients = 50;
  constexpr int kExecutes = 1000;
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  std::vector<std::thread> clients;
  std::vector<int> acknowledged(kClients, 0);
  ServeWhile(loop, [&] {
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        DdeClient client(machine.root());
        HCONV conversation = client.Connect("Corvane", "PATH");
        if (!conversation) return;
        for (int i = 0; i < kExecutes; ++i)
          if (client.Execute(conversation, std::to_string(c) + " " + std::to_string(i)) == DDE_FACK)
            ++acknowledged[static_cast<std::size_t>(c)];
      });
    }
    for (std::thread& client : clients) client.join();
  });
  EXPECT_EQ(acknowledged, std::vector<int>(kClients, kExecutes));
  ASSERT_EQ(server.executes.size(), static_cast<std::size_t>(kClients * kExecutes));
  std::vector<int> next(kClients, 0);
  for (const std::string& text : server.executes) {
    int c = std::stoi(text);
    EXPECT_EQ(std::stoi(text.substr(text.find(' ') + 1)), next[static_cast<std::size_t>(c)]++);
  }
  const DdeServerCounters& counters = server.Counters();
  EXPECT_LE(counters.peakQueuedFrames, kClients * kMaxQueuedFramesPerLink);
  EXPECT_EQ(counters.refusedLinks, 0u);
}

// Whether the server has closed fd, waiting at most timeoutMs.
bool ClosedByServer(int fd, int timeoutMs) {
  pollfd in = {fd, POLLIN, 0};
  if (poll(&in, 1, timeoutMs) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(DdemlTest, PeersThatNeverBeginGoInTimeAndMeanwhileANewOneIsRefusedAtOnce) {
  DdemlOptions options;
  options.firstFrameTimeoutMs = 1500;
  DdeServer server(machine.root(), loop, options);
  ASSERT_TRUE(server.Register());
  std::vector<int> silent;
  ServeWhile(loop, [&] {
    DdeClient begun(machine.root());
    HCONV idle = begun.Connect("Corvane", "PATH");
    EXPECT_EQ(begun.Execute(idle, "/FIRST"), DDE_FACK);
    // The other places, by peers that connect and never send a whole frame.
    for (std::size_t i = 1; i < kMaxLinks; ++i) {
      int fd = RawConnect(machine.root());
      if (fd < 0) break;
      silent.push_back(fd);
    }
    ASSERT_EQ(silent.size(), kMaxLinks - 1);
    SendAll(silent.front(), ConnectFrame().substr(0, 7));

    DdeClient refused(machine.root());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(refused.Connect("Corvane", "PATH"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(refused.ddeml.LastConnectFailure(refused.instance), DdeConnectFailure::NoRoom);

    for (int fd : silent) EXPECT_TRUE(ClosedByServer(fd, 5000));
    // Idle past the time-out, but begun: still open.
    EXPECT_EQ(begun.Execute(idle, "/STILL"), DDE_FACK);
    DdeClient after(machine.root());
    EXPECT_EQ(after.Execute(after.Connect("Corvane", "PATH"), "/AFTER"), DDE_FACK);
  });
  for (int fd : silent) close(fd);
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/FIRST", "/STILL", "/AFTER"}));
  EXPECT_EQ(server.Counters().refusedLinks, 1u);
  EXPECT_EQ(server.Counters().unbegunLinks, kMaxLinks - 1);
}

// Whether the server closes fd within timeoutMs, after whatever it answered.
bool ClosedAfterAnswers(int fd, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd in = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[256];
    ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return true;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
}

// Peers that begin and then wait hold a place only until the idle time-out:
// 256 of them cannot keep the service from everybody else for ever, while a
// conversation that goes on transacting keeps its place.
TEST_F(DdemlTest, IdleConversationsGoAfterTheTimeOutAndBusyOnesStay) {
  DdemlOptions options;
  options.idleTimeoutMs = 1000;
  DdeServer server(machine.root(), loop, options);
  ASSERT_TRUE(server.Register());
  std::vector<int> idle;
  ServeWhile(loop, [&] {
    DdeClient busy(machine.root());
    HCONV talking = busy.Connect("Corvane", "PATH");
    ASSERT_TRUE(talking);
    for (std::size_t i = 1; i < kMaxLinks; ++i) {
      int fd = RawConnect(machine.root());
      if (fd < 0) break;
      SendAll(fd, ConnectFrame());
      idle.push_back(fd);
    }
    ASSERT_EQ(idle.size(), kMaxLinks - 1);
    DdeClient refused(machine.root());
    EXPECT_FALSE(refused.Connect("Corvane", "PATH"));
    EXPECT_EQ(refused.ddeml.LastConnectFailure(refused.instance), DdeConnectFailure::NoRoom);
    // Past the time-out the quiet ones have gone; the one that kept
    // transacting has not.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
    while (std::chrono::steady_clock::now() < until) {
      EXPECT_EQ(busy.Execute(talking, "/BUSY"), DDE_FACK);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (int fd : idle) EXPECT_TRUE(ClosedAfterAnswers(fd, 3000));
    EXPECT_EQ(busy.Execute(talking, "/STILL"), DDE_FACK);
    DdeClient after(machine.root());
    EXPECT_EQ(after.Execute(after.Connect("Corvane", "PATH"), "/AFTER"), DDE_FACK);
  });
  for (int fd : idle) close(fd);
  EXPECT_EQ(server.Counters().idleLinks, kMaxLinks - 1);
  EXPECT_EQ(server.executes.back(), "/AFTER");
}

// Out of descriptors, accept fails and the listener stays readable: the
// server refuses the peer on its spare descriptor (it hears "no room")
// instead of spinning on the listener, and serves again once there are
// descriptors. The peers are a child process, which has descriptors of its
// own.
TEST_F(DdemlTest, OutOfDescriptorsNewPeersAreRefusedWithoutSpinning) {
  DdeServer server(machine.root(), loop);
  ASSERT_TRUE(server.Register());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> hogs;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hogs.push_back(fd);
  ASSERT_EQ(errno, EMFILE);

  TempFolder& folder = machine;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd : hogs) close(fd);
    setrlimit(RLIMIT_NOFILE, &before);
    DdeClient client(folder.root());
    const auto start = std::chrono::steady_clock::now();
    const bool refused =
        !client.Connect("Corvane", "PATH") &&
        client.ddeml.LastConnectFailure(client.instance) == DdeConnectFailure::NoRoom &&
        std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
    // A peer that only waits in the queue of connections.
    int waiting = -1;
    DdeSocketFolder::Open(folder.root()).value().Connect("CORVANE", waiting, 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    _exit(refused ? 0 : 1);
  }
  // Turns of the loop that found something to do while the child ran: a
  // loop that spins finds the listener readable at every one.
  int busyTurns = 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (loop.RunOnce()) ++busyTurns;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int fd : hogs) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer was not refused at once";
  EXPECT_LT(busyTurns, 20);
  EXPECT_GE(server.Counters().shortOfDescriptors, 1u);

  ServeWhile(loop, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kAcceptBackoffMs));
    DdeClient client(machine.root());
    EXPECT_EQ(client.Execute(client.Connect("Corvane", "PATH"), "/AGAIN"), DDE_FACK);
  });
  EXPECT_EQ(server.executes, (std::vector<std::string>{"/AGAIN"}));
}

TEST_F(DdemlTest, AStoppedServerMakesTheClientTimeOutAndADeadOneFailsAtOnce) {
  TempFolder& folder = machine;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PollLoop childLoop;
    DdeServer server(folder.root(), childLoop);
    if (!server.Register()) _exit(1);
    childLoop.Run();
    _exit(0);
  }
  DdeClient client(machine.root());
  HCONV conversation;
  for (int i = 0; i < 200 && !(conversation = client.Connect("Corvane", "PATH")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(conversation);
  ASSERT_EQ(client.Execute(conversation, "/D"), DDE_FACK);

  // Timed from when the server is known to be stopped, not from when it was asked to stop.
  kill(child, SIGSTOP);
  int state = 0;
  ASSERT_EQ(waitpid(child, &state, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(state)) << "the server ended instead of stopping: " << state;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Execute(conversation, "/STOPPED", 3000), 0u);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(client.LastError(), DMLERR_EXECACKTIMEOUT);
  EXPECT_GE(waited, std::chrono::milliseconds(3000));
  EXPECT_LT(waited, std::chrono::milliseconds(4500));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Execute(conversation, "/DEAD", 3000), 0u);
  EXPECT_EQ(client.LastError(), DMLERR_SERVER_DIED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(client.Connect("Corvane", "PATH"));
  EXPECT_EQ(client.ddeml.LastConnectFailure(client.instance), DdeConnectFailure::NoServer);
}

}  // namespace
}  // namespace corvane
