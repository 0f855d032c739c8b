#pragma once
// Our DDE management library: instances, string handles that compare
// without case, data handles, services registered on the machine, client
// conversations and transactions, and the callback with the transaction
// types and constants of the Windows API (DdeTypes.h).
//
// The library's services listen on one socket in the machine's dde/
// folder, under the first one's name, and the others' names are hard links
// to it (DdeSocketFolder.h); a conversation is for the service its connect
// names. Transactions arrive through the message loop and the instance's
// callback runs on the loop's thread. A client's connect and
// transactions block the caller until the answer or the time-out, as a
// synchronous DdeClientTransaction does. One Ddeml belongs to one thread.

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde/DdeServerTransport.h"
#include "platform/dde/DdeSocketFolder.h"
#include "platform/dde/DdeTypes.h"

namespace corvane {

class DdeClientLink;
class MessageLoop;

// How long DdeConnect waits for the server's answer.
constexpr unsigned kDdeConnectTimeoutMs = 3000;

struct DdemlOptions {
  // The user id whose peers are served (tests give another one to see a
  // peer refused).
  uid_t ownUid = geteuid();
  unsigned connectTimeoutMs = kDdeConnectTimeoutMs;
  // How long a registered service waits for a new peer's first frame.
  unsigned firstFrameTimeoutMs = kFirstFrameTimeoutMs;
  // How long a registered service keeps a conversation without a
  // transaction (tests shorten it). A conversation with an advise link is
  // kept however long it is quiet: the library marks it so with
  // DdeServerTransport::KeepHeld when it makes the link.
  unsigned idleTimeoutMs = kIdleTimeoutMs;
  // How a further service's name is linked to the socket (tests give one
  // that fails, as on a file system without links: the service then gets
  // a socket of its own).
  DdeLinkFunction linkName = linkat;
};

// Why the last DdeConnect of an instance found no conversation (our own
// detail behind DMLERR_NO_CONV_ESTABLISHED).
enum class DdeConnectFailure {
  None,
  NoServer,      // no program serves the service
  TopicRefused,  // the server refused the topic
  TimedOut,      // the server did not answer in time
  NoRoom,        // the server holds as many conversations as it can
  Failed,        // anything else (the folder, a socket, a broken answer)
};

class Ddeml {
 public:
  // The DDE of the machine in machineFolder. Without a loop the library
  // is a client only: no service can be registered.
  Ddeml(std::filesystem::path machineFolder, MessageLoop* loop, DdemlOptions options = {});
  ~Ddeml();
  Ddeml(const Ddeml&) = delete;
  Ddeml& operator=(const Ddeml&) = delete;

  // Fails with DMLERR_SYS_ERROR when the machine's dde/ folder cannot be
  // made or is not ours.
  unsigned DdeInitialize(std::uint32_t& idInst, DdeCallback callback, std::uint32_t afCmd,
                         std::uint32_t reserved);
  // Ends the instance's conversations and unregisters its services.
  bool DdeUninitialize(std::uint32_t idInst);
  // DdeInitialize of a client-only instance whose callback answers nothing.
  unsigned InitializeClient(std::uint32_t& idInst);
  unsigned DdeGetLastError(std::uint32_t idInst);
  DdeConnectFailure LastConnectFailure(std::uint32_t idInst) const;
  // Whether the last DdeClientTransaction failed because the server ended
  // without reading it (DMLERR_SERVER_DIED), so that it certainly did not
  // run; one that ended after reading it may have run it.
  bool LastTransactionUnread(std::uint32_t idInst) const;

  // Texts of at most 255 characters; equal texts without regard to case
  // give the same handle, counted.
  HSZ DdeCreateStringHandle(std::uint32_t idInst, std::string_view text, int codePage);
  bool DdeFreeStringHandle(std::uint32_t idInst, HSZ hsz);
  // Copies at most buffer.size() - 1 characters and a zero; the count
  // copied. An empty buffer gives the text's length.
  std::uint32_t DdeQueryString(std::uint32_t idInst, HSZ hsz, std::span<char> buffer,
                               int codePage) const;
  // 0 when equal without regard to case, else -1 or 1.
  int DdeCmpStringHandles(HSZ first, HSZ second) const;
  // The text of a handle (empty for none).
  std::string StringOf(HSZ hsz) const;

  // data goes at offset into a new object of offset + data.size() bytes.
  HDDEDATA DdeCreateDataHandle(std::uint32_t idInst, std::span<const std::uint8_t> data,
                               std::uint32_t offset, HSZ item, unsigned format, unsigned flags);
  // Copies from offset; the count copied. An empty destination gives the
  // object's size.
  std::uint32_t DdeGetData(HDDEDATA data, std::span<std::uint8_t> destination,
                           std::uint32_t offset) const;
  bool DdeFreeDataHandle(HDDEDATA data);
  // All the bytes of a data handle (none for no handle).
  std::string DataBytes(HDDEDATA data) const;

  // DNS_REGISTER or DNS_UNREGISTER; a nonzero result on success.
  HDDEDATA DdeNameService(std::uint32_t idInst, HSZ service, HSZ reserved, unsigned flags);

  HCONV DdeConnect(std::uint32_t idInst, HSZ service, HSZ topic, const void* context);
  bool DdeDisconnect(HCONV conversation);

  // XTYP_REQUEST (with an item) or XTYP_EXECUTE (with data); the data is
  // given as bytes, or as a handle with the length kDataIsHandle. A request
  // gives a data handle the caller frees; an execute gives TRUE when
  // acknowledged. result gets the answer's flag word. On failure none, and
  // DdeGetLastError says why (a time-out: DMLERR_DATAACKTIMEOUT or
  // DMLERR_EXECACKTIMEOUT; the server gone: DMLERR_SERVER_DIED).
  HDDEDATA DdeClientTransaction(std::span<const std::uint8_t> data, HCONV conversation, HSZ item,
                                unsigned format, unsigned type, std::uint32_t timeoutMs,
                                std::uint32_t* result);
  HDDEDATA DdeClientTransaction(HDDEDATA data, std::uint32_t length, HCONV conversation, HSZ item,
                                unsigned format, unsigned type, std::uint32_t timeoutMs,
                                std::uint32_t* result);

  // XTYP_ADVREQ on each hot link of the instance's server conversations on
  // topic and item (none: any), and the data, or for a warm link the notice
  // alone, to its client. A link that asked for acknowledgements gets
  // nothing more until the client has acknowledged what it got, and no
  // client's socket holds more than one unsent notice: a notice that cannot
  // go now is marked, and its link gets the data of that moment once the
  // ack or the room comes. FALSE for an unknown instance.
  bool DdePostAdvise(std::uint32_t idInst, HSZ topic, HSZ item);

  // The process id of a server conversation's client (SO_PEERCRED); 0 when
  // unknown.
  long PeerProcess(HCONV conversation);

  // Whether the conversation (either side) holds an advise link.
  bool HoldsAdviseLink(HCONV conversation) const;

  // The client's side of advise links: XTYP_ADVDATA of every notice that
  // has come on the conversation, waiting up to timeoutMs for the first
  // (0: only what is there). A client that waits on more than the
  // conversation polls ConversationSocket for input and then calls this
  // with 0. Ended when the server ended the conversation: the callback got
  // XTYP_DISCONNECT, and the handle is gone.
  enum class AdviseDelivery { Delivered, Nothing, Ended };
  AdviseDelivery DeliverAdvise(HCONV conversation, unsigned timeoutMs);
  // The client conversation's socket, or -1.
  int ConversationSocket(HCONV conversation) const;

  // The counters of the socket a registered service listens on, which it
  // shares with the services linked to it; none when it is not registered.
  const DdeServerCounters* ServerCounters(std::string_view service) const;

 private:
  struct Instance;
  struct Service;
  struct Listening;
  struct Conversation;
  struct StringEntry {
    std::string text;
    std::string key;  // lower-cased
    std::size_t references = 0;
  };
  struct DataEntry {
    std::string bytes;
    HSZ item;
    unsigned format = 0;
    bool appOwned = false;
  };

  Instance* Find(std::uint32_t idInst);
  const Instance* Find(std::uint32_t idInst) const;
  void Fail(Instance& instance, unsigned error);
  bool OpenFolder();
  HSZ AddString(std::string_view text);
  void ReleaseString(HSZ hsz);
  HDDEDATA AddData(std::string bytes, HSZ item, unsigned format, bool appOwned);
  // Registers the service under the name of key on the shared socket, or on
  // a socket of its own.
  bool Listen(std::uint32_t idInst, const std::string& name, const std::string& key);
  std::uint32_t AddListening(DdeListener listener);
  // The service a frame on a listening socket's link is for: the one its
  // conversation began with, or for a connect the one it names; none when
  // the socket leads to no such service.
  const std::string* ServiceOfLink(Listening& listening, std::uint32_t link, const Frame& frame);
  DdeServerTransport::Answer Serve(std::uint32_t listening, std::uint32_t link, const Frame& frame);
  DdeServerTransport::Answer Serve(std::uint32_t listening, std::uint32_t idInst,
                                   const std::string& service, std::uint32_t link,
                                   const Frame& frame);
  void EndServerConversation(std::uint32_t listening, std::uint32_t link);
  struct AdviseLink;
  DdeServerTransport::Answer StartAdvise(DdeCallback& callback, HCONV handle, const Frame& frame);
  DdeServerTransport::Answer StopAdvise(DdeCallback& callback, HCONV handle, const Frame& frame);
  void AcknowledgeAdvise(HCONV handle, const Frame& frame);
  // Sends the link's data now, or marks it for later; remaining is data 1
  // of its XTYP_ADVREQ.
  void SendAdvise(HCONV handle, const std::string& itemKey, std::uintptr_t remaining);
  // The client's queue took what waited: the marked links go.
  void AdviseDrained(std::uint32_t listening, std::uint32_t link);
  DdeServerTransport* TransportOf(const Conversation& conversation);
  void EndClientConversation(HCONV conversation);
  void Unregister(Instance& instance, const std::string& key);
  // Transports unregistered from within their own callback go once it is
  // done, and so do the conversations of a service unregistered so.
  void RetireLater();

  std::filesystem::path machineFolder_;
  MessageLoop* loop_;
  DdemlOptions options_;
  std::optional<DdeSocketFolder> folder_;
  std::map<std::uint32_t, std::unique_ptr<Instance>> instances_;
  std::uint32_t nextInstance_ = 1;
  std::map<std::uint32_t, StringEntry> strings_;
  std::map<std::string, std::uint32_t> stringKeys_;
  std::uint32_t nextString_ = 0xC000;  // where Windows' string atoms begin
  std::map<std::uintptr_t, DataEntry> data_;
  std::uintptr_t nextData_ = 0x10000;
  std::map<std::uint32_t, std::unique_ptr<Conversation>> conversations_;
  std::uint32_t nextConversation_ = 1;
  int serving_ = 0;  // callbacks of the server running
  // The listening sockets of the registered services, and the one further
  // services are linked to (0: none yet).
  std::map<std::uint32_t, std::unique_ptr<Listening>> listenings_;
  std::uint32_t nextListening_ = 1;
  std::uint32_t shared_ = 0;
  std::vector<std::unique_ptr<DdeServerTransport>> retired_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> endLater_;  // listening, link
  // Posted clean-ups that outlive the library find it gone.
  std::shared_ptr<Ddeml*> self_ = std::make_shared<Ddeml*>(this);
};

}  // namespace corvane
