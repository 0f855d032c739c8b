#include "platform/dde/Ddeml.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dde/DdeClientLink.h"
#include "platform/loop/MessageLoop.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

// The error a transaction's outcome ends it with, as the DDEML reports it:
// none when it was answered, the transaction's own time-out error, or the
// server gone (it ended, refused for want of room, or never read the
// request), or the link broken.
unsigned FailureOf(DdeClientLink::Outcome outcome, unsigned timeoutError) {
  switch (outcome) {
    case DdeClientLink::Outcome::Answered:
      return DMLERR_NO_ERROR;
    case DdeClientLink::Outcome::TimedOut:
      return timeoutError;
    case DdeClientLink::Outcome::ServerGone:
    case DdeClientLink::Outcome::Unread:
    case DdeClientLink::Outcome::NoRoom:
      return DMLERR_SERVER_DIED;
    case DdeClientLink::Outcome::Broken:
      break;
  }
  return DMLERR_SYS_ERROR;
}

constexpr std::size_t kMaxStringHandleText = 255;
constexpr std::uint32_t TIMEOUT_ASYNC = 0xFFFFFFFF;

}  // namespace

struct Ddeml::Service {
  std::string name;
  HSZ handle;
  std::uint32_t listening = 0;  // the socket its name leads to
  // The server's conversations by their link.
  std::map<std::uint32_t, HCONV> conversations;
};

// A listening socket and the services whose names in dde/ lead to it.
struct Ddeml::Listening {
  struct Name {
    std::uint32_t instance = 0;
    DdeSocketName file;
  };
  std::unique_ptr<DdeServerTransport> transport;
  std::map<std::string, Name> names;  // by socket name
  // The service of each begun conversation, by its link.
  std::map<std::uint32_t, std::string> links;
};

struct Ddeml::Instance {
  DdeCallback callback;
  std::uint32_t afCmd = 0;
  unsigned lastError = DMLERR_NO_ERROR;
  DdeConnectFailure connectFailure = DdeConnectFailure::None;
  bool lastTransactionUnread = false;
  std::map<std::string, std::unique_ptr<Service>> services;  // by socket name
};

struct Ddeml::AdviseLink {
  HSZ item;
  unsigned format = 0;
  bool noData = false;        // a warm link
  bool ackRequested = false;  // XTYPF_ACKREQ
  // The server's side: the number of the data sent last, whether its ack
  // is awaited, and whether a notice waits for the ack or for room.
  std::uint32_t lastSent = 0;
  bool awaitingAck = false;
  bool pending = false;
};

struct Ddeml::Conversation {
  std::uint32_t instance = 0;
  HSZ service;
  HSZ topic;
  // Advise links by their item, lower-cased.
  std::map<std::string, AdviseLink> links;
  std::uint32_t nextAdvise = 1;
  // The client's side.
  std::unique_ptr<DdeClientLink> link;
  // The server's side.
  std::string serviceKey;
  std::uint32_t serverLink = 0;
};

Ddeml::Ddeml(std::filesystem::path machineFolder, MessageLoop* loop, DdemlOptions options)
    : machineFolder_(std::move(machineFolder)), loop_(loop), options_(options) {}

Ddeml::~Ddeml() {
  while (!instances_.empty()) DdeUninitialize(instances_.begin()->first);
  retired_.clear();
}

Ddeml::Instance* Ddeml::Find(std::uint32_t idInst) {
  auto found = instances_.find(idInst);
  return found == instances_.end() ? nullptr : found->second.get();
}

const Ddeml::Instance* Ddeml::Find(std::uint32_t idInst) const {
  auto found = instances_.find(idInst);
  return found == instances_.end() ? nullptr : found->second.get();
}

void Ddeml::Fail(Instance& instance, unsigned error) {
  instance.lastError = error;
}

bool Ddeml::OpenFolder() {
  if (folder_) return true;
  MachineResult<DdeSocketFolder> opened = DdeSocketFolder::Open(machineFolder_);
  if (!opened) return false;
  folder_.emplace(std::move(opened).value());
  folder_->SetLinkFunction(options_.linkName);
  return true;
}

unsigned Ddeml::DdeInitialize(std::uint32_t& idInst, DdeCallback callback, std::uint32_t afCmd,
                              std::uint32_t /*reserved*/) {
  if (!callback) return DMLERR_INVALIDPARAMETER;
  // Without the machine's folder of sockets there is no DDE at all.
  if (!OpenFolder()) return DMLERR_SYS_ERROR;
  auto instance = std::make_unique<Instance>();
  instance->callback = std::move(callback);
  instance->afCmd = afCmd;
  idInst = nextInstance_++;
  instances_.emplace(idInst, std::move(instance));
  return DMLERR_NO_ERROR;
}

unsigned Ddeml::InitializeClient(std::uint32_t& idInst) {
  return DdeInitialize(
      idInst,
      [](unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, std::uintptr_t, std::uintptr_t) {
        return HDDEDATA{};
      },
      APPCMD_CLIENTONLY, 0);
}

bool Ddeml::DdeUninitialize(std::uint32_t idInst) {
  Instance* instance = Find(idInst);
  if (!instance) return false;
  std::vector<std::uint32_t> own;
  for (const auto& [id, conversation] : conversations_)
    if (conversation->instance == idInst && conversation->link) own.push_back(id);
  for (std::uint32_t id : own) DdeDisconnect(HCONV{id});
  while (!instance->services.empty()) Unregister(*instance, instance->services.begin()->first);
  instances_.erase(idInst);
  return true;
}

unsigned Ddeml::DdeGetLastError(std::uint32_t idInst) {
  Instance* instance = Find(idInst);
  if (!instance) return DMLERR_DLL_NOT_INITIALIZED;
  return std::exchange(instance->lastError, DMLERR_NO_ERROR);
}

DdeConnectFailure Ddeml::LastConnectFailure(std::uint32_t idInst) const {
  const Instance* instance = Find(idInst);
  return instance ? instance->connectFailure : DdeConnectFailure::Failed;
}

bool Ddeml::LastTransactionUnread(std::uint32_t idInst) const {
  const Instance* instance = Find(idInst);
  return instance && instance->lastTransactionUnread;
}

HSZ Ddeml::AddString(std::string_view text) {
  std::string key = LowerAscii(text);
  if (auto found = stringKeys_.find(key); found != stringKeys_.end()) {
    ++strings_[found->second].references;
    return HSZ{found->second};
  }
  std::uint32_t id = nextString_++;
  strings_[id] = {std::string(text), key, 1};
  stringKeys_[key] = id;
  return HSZ{id};
}

void Ddeml::ReleaseString(HSZ hsz) {
  auto found = strings_.find(hsz.value);
  if (found == strings_.end()) return;
  if (--found->second.references > 0) return;
  stringKeys_.erase(found->second.key);
  strings_.erase(found);
}

HSZ Ddeml::DdeCreateStringHandle(std::uint32_t idInst, std::string_view text, int /*codePage*/) {
  Instance* instance = Find(idInst);
  if (!instance) return HSZ{};
  if (text.size() > kMaxStringHandleText || text.find('\0') != std::string_view::npos) {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HSZ{};
  }
  return AddString(text);
}

bool Ddeml::DdeFreeStringHandle(std::uint32_t idInst, HSZ hsz) {
  if (!Find(idInst) || !strings_.count(hsz.value)) return false;
  ReleaseString(hsz);
  return true;
}

std::string Ddeml::StringOf(HSZ hsz) const {
  auto found = strings_.find(hsz.value);
  return found == strings_.end() ? std::string() : found->second.text;
}

std::uint32_t Ddeml::DdeQueryString(std::uint32_t idInst, HSZ hsz, std::span<char> buffer,
                                    int /*codePage*/) const {
  if (!Find(idInst)) return 0;
  auto found = strings_.find(hsz.value);
  if (found == strings_.end()) return 0;
  const std::string& text = found->second.text;
  if (buffer.empty()) return static_cast<std::uint32_t>(text.size());
  std::size_t count = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

int Ddeml::DdeCmpStringHandles(HSZ first, HSZ second) const {
  // Equal texts share a handle, so the handles' texts decide the order.
  if (first == second) return 0;
  std::string a = LowerAscii(StringOf(first));
  std::string b = LowerAscii(StringOf(second));
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

HDDEDATA Ddeml::AddData(std::string bytes, HSZ item, unsigned format, bool appOwned) {
  std::uintptr_t id = nextData_++;
  data_[id] = {std::move(bytes), item, format, appOwned};
  return HDDEDATA{id};
}

HDDEDATA Ddeml::DdeCreateDataHandle(std::uint32_t idInst, std::span<const std::uint8_t> data,
                                    std::uint32_t offset, HSZ item, unsigned format,
                                    unsigned flags) {
  Instance* instance = Find(idInst);
  if (!instance) return HDDEDATA{};
  if (static_cast<std::size_t>(offset) + data.size() > kMaxFrameData) {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }
  std::string bytes(offset, '\0');
  bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
  return AddData(std::move(bytes), item, format, (flags & HDATA_APPOWNED) != 0);
}

std::uint32_t Ddeml::DdeGetData(HDDEDATA data, std::span<std::uint8_t> destination,
                                std::uint32_t offset) const {
  auto found = data_.find(data.value);
  if (found == data_.end()) return 0;
  const std::string& bytes = found->second.bytes;
  if (offset > bytes.size()) return 0;
  if (destination.empty()) return static_cast<std::uint32_t>(bytes.size() - offset);
  std::size_t count = std::min(destination.size(), bytes.size() - offset);
  std::memcpy(destination.data(), bytes.data() + offset, count);
  return static_cast<std::uint32_t>(count);
}

std::string Ddeml::DataBytes(HDDEDATA data) const {
  auto found = data_.find(data.value);
  return found == data_.end() ? std::string() : found->second.bytes;
}

bool Ddeml::DdeFreeDataHandle(HDDEDATA data) {
  return data_.erase(data.value) > 0;
}

HDDEDATA Ddeml::DdeNameService(std::uint32_t idInst, HSZ service, HSZ /*reserved*/,
                               unsigned flags) {
  Instance* instance = Find(idInst);
  if (!instance) return HDDEDATA{};
  if (flags & DNS_UNREGISTER) {
    if (!service) {
      while (!instance->services.empty()) Unregister(*instance, instance->services.begin()->first);
      return kDdeTrue;
    }
    std::optional<std::string> key = DdeSocketFolder::SocketName(StringOf(service));
    if (!key || !instance->services.count(*key)) {
      Fail(*instance, DMLERR_INVALIDPARAMETER);
      return HDDEDATA{};
    }
    Unregister(*instance, *key);
    return kDdeTrue;
  }
  if (!(flags & DNS_REGISTER)) {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }
  if (!loop_ || (instance->afCmd & APPCMD_CLIENTONLY)) {
    Fail(*instance, DMLERR_DLL_USAGE);
    return HDDEDATA{};
  }
  std::string name = StringOf(service);
  std::optional<std::string> key = DdeSocketFolder::SocketName(name);
  if (!key) {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }
  if (instance->services.count(*key)) return kDdeTrue;
  for (const auto& [id, other] : instances_) {
    // Another instance's: served, as by another program.
    if (other->services.count(*key)) {
      Fail(*instance, DMLERR_SYS_ERROR);
      return HDDEDATA{};
    }
  }
  if (!OpenFolder() || !Listen(idInst, name, *key)) {
    Fail(*instance, DMLERR_SYS_ERROR);
    return HDDEDATA{};
  }
  return kDdeTrue;
}

bool Ddeml::Listen(std::uint32_t idInst, const std::string& name, const std::string& key) {
  std::uint32_t listeningId = 0;
  std::optional<DdeSocketName> file;
  auto shared = listenings_.find(shared_);
  if (shared != listenings_.end()) {
    Result<DdeSocketName, DdeLinkError> linked =
        folder_->Link(shared->second->names.begin()->second.file, name);
    if (linked) {
      listeningId = shared_;
      file = std::move(linked).value();
    } else if (!linked.failure().noLinks) {
      return false;
    }
  }
  if (!file) {
    // The first service, or one whose folder takes no links.
    MachineResult<DdeListener> listener = folder_->Listen(name);
    if (!listener) return false;
    file = listener->file;
    listeningId = AddListening(std::move(listener).value());
    if (shared_ == 0) shared_ = listeningId;
  }
  listenings_.at(listeningId)->names[key] = {idInst, std::move(*file)};
  auto registered = std::make_unique<Service>();
  registered->name = name;
  registered->handle = AddString(name);
  registered->listening = listeningId;
  Find(idInst)->services.emplace(key, std::move(registered));
  return true;
}

std::uint32_t Ddeml::AddListening(DdeListener listener) {
  const std::uint32_t id = nextListening_++;
  auto listening = std::make_unique<Listening>();
  listening->transport = std::make_unique<DdeServerTransport>(
      *loop_, std::move(listener), options_.ownUid,
      [this, id](std::uint32_t link, const Frame& frame) { return Serve(id, link, frame); },
      [this, id](std::uint32_t link) { EndServerConversation(id, link); },
      options_.firstFrameTimeoutMs, options_.idleTimeoutMs);
  listening->transport->SetDrainedHandler(
      [this, id](std::uint32_t link) { AdviseDrained(id, link); });
  listenings_.emplace(id, std::move(listening));
  return id;
}

void Ddeml::Unregister(Instance& instance, const std::string& key) {
  auto found = instance.services.find(key);
  if (found == instance.services.end()) return;
  Service& service = *found->second;
  auto listening = listenings_.find(service.listening);
  for (const auto& [link, conversation] : service.conversations) {
    if (auto entry = conversations_.find(conversation.value); entry != conversations_.end()) {
      ReleaseString(entry->second->topic);
      for (const auto& [key, advise] : entry->second->links) ReleaseString(advise.item);
      conversations_.erase(entry);
    }
    if (listening == listenings_.end()) continue;
    listening->second->links.erase(link);
    // A conversation is not ended under its own call into the callback.
    if (serving_ > 0) {
      endLater_.emplace_back(service.listening, link);
    } else {
      listening->second->transport->End(link);
    }
  }
  service.conversations.clear();
  if (listening != listenings_.end()) {
    auto name = listening->second->names.find(key);
    if (name != listening->second->names.end()) {
      if (folder_) folder_->Unlink(name->second.file);
      listening->second->names.erase(name);
    }
    // The socket lives on as long as a name leads to it.
    if (listening->second->names.empty()) {
      // A transport is not destroyed under its own call into the callback.
      if (serving_ > 0) {
        retired_.push_back(std::move(listening->second->transport));
      } else {
        listening->second->transport.reset();
      }
      if (shared_ == listening->first) shared_ = 0;
      listenings_.erase(listening);
    }
  }
  ReleaseString(service.handle);
  instance.services.erase(found);
}

const std::string* Ddeml::ServiceOfLink(Listening& listening, std::uint32_t link,
                                        const Frame& frame) {
  if (auto begun = listening.links.find(link); begun != listening.links.end())
    return &begun->second;
  if (frame.kind != FrameKind::Connect) return nullptr;
  // Every name of the socket leads to it, so the connect's own name says
  // which service the peer wants; a connect that names none of them (or
  // nothing) is refused before any callback sees it, as Windows' DDEML
  // answers only the services a server registered.
  std::optional<std::string> key = DdeSocketFolder::SocketName(frame.data);
  if (!key) return nullptr;
  auto named = listening.names.find(*key);
  return named == listening.names.end() ? nullptr : &named->first;
}

DdeServerTransport::Answer Ddeml::Serve(std::uint32_t listeningId, std::uint32_t link,
                                        const Frame& frame) {
  auto listening = listenings_.find(listeningId);
  if (listening == listenings_.end()) return {std::nullopt, true};
  const std::string* key = ServiceOfLink(*listening->second, link, frame);
  if (!key) {
    if (frame.kind != FrameKind::Connect) return {std::nullopt, true};
    Frame reply;
    reply.kind = FrameKind::ConnectReply;
    reply.transaction = frame.transaction;
    return {reply, true};
  }
  auto name = listening->second->names.find(*key);
  if (name == listening->second->names.end()) return {std::nullopt, true};
  // Copied: the callback may unregister the service.
  const std::string serviceKey = *key;
  return Serve(listeningId, name->second.instance, serviceKey, link, frame);
}

DdeServerTransport::Answer Ddeml::Serve(std::uint32_t listeningId, std::uint32_t idInst,
                                        const std::string& serviceKey, std::uint32_t link,
                                        const Frame& frame) {
  DdeServerTransport::Answer refuse{std::nullopt, true};
  Instance* instance = Find(idInst);
  if (!instance) return refuse;
  auto service = instance->services.find(serviceKey);
  if (service == instance->services.end()) return refuse;
  auto conversation = service->second->conversations.find(link);
  const bool connected = conversation != service->second->conversations.end();
  // The callback may end the instance; it is looked up again afterwards.
  DdeCallback callback = instance->callback;
  HSZ serviceHandle = service->second->handle;

  ++serving_;
  struct Leave {
    Ddeml& ddeml;
    ~Leave() {
      if (--ddeml.serving_ == 0) ddeml.RetireLater();
    }
  } leave{*this};

  switch (frame.kind) {
    case FrameKind::Connect: {
      if (connected) return refuse;
      Frame reply;
      reply.kind = FrameKind::ConnectReply;
      reply.transaction = frame.transaction;
      HSZ topic = AddString(frame.item);
      HDDEDATA accepted =
          callback(XTYP_CONNECT, 0, HCONV{}, topic, serviceHandle, HDDEDATA{}, 0, 1);
      Instance* still = Find(idInst);
      auto listening = listenings_.find(listeningId);
      if (!accepted || !still || !still->services.count(serviceKey) ||
          listening == listenings_.end()) {
        ReleaseString(topic);
        return {reply, true};
      }
      listening->second->links[link] = serviceKey;
      auto added = std::make_unique<Conversation>();
      added->instance = idInst;
      added->service = serviceHandle;
      added->topic = topic;
      added->serviceKey = serviceKey;
      added->serverLink = link;
      HCONV handle{nextConversation_++};
      conversations_.emplace(handle.value, std::move(added));
      still->services[serviceKey]->conversations[link] = handle;
      callback(XTYP_CONNECT_CONFIRM, 0, handle, topic, serviceHandle, HDDEDATA{}, 0, 1);
      reply.status = 1;
      return {reply, false};
    }
    case FrameKind::Request: {
      if (!connected) return refuse;
      HCONV handle = conversation->second;
      HSZ topic = conversations_.at(handle.value)->topic;
      HSZ item = AddString(frame.item);
      HDDEDATA answer = callback(XTYP_REQUEST, frame.format, handle, topic, item, HDDEDATA{}, 0, 0);
      ReleaseString(item);
      Frame reply;
      reply.kind = FrameKind::RequestReply;
      reply.transaction = frame.transaction;
      if (auto data = data_.find(answer.value); answer && data != data_.end()) {
        reply.status = 1;
        reply.format = static_cast<std::uint16_t>(data->second.format);
        reply.data = data->second.bytes;
        // Delivered: a handle the server does not own is the library's to free.
        if (!data->second.appOwned) data_.erase(data);
      }
      return {reply, false};
    }
    case FrameKind::Execute: {
      if (!connected) return refuse;
      HCONV handle = conversation->second;
      HSZ topic = conversations_.at(handle.value)->topic;
      HDDEDATA data = AddData(frame.data, HSZ{}, CF_TEXT, false);
      HDDEDATA answer = callback(XTYP_EXECUTE, 0, handle, topic, HSZ{}, data, 0, 0);
      DdeFreeDataHandle(data);
      Frame reply;
      reply.kind = FrameKind::ExecuteReply;
      reply.transaction = frame.transaction;
      reply.status = static_cast<std::uint16_t>(answer.value & 0xFFFF);
      return {reply, false};
    }
    case FrameKind::AdviseStart:
      if (!connected) return refuse;
      return StartAdvise(callback, conversation->second, frame);
    case FrameKind::AdviseStop:
      if (!connected) return refuse;
      return StopAdvise(callback, conversation->second, frame);
    case FrameKind::AdviseAck:
      if (!connected) return refuse;
      AcknowledgeAdvise(conversation->second, frame);
      return {std::nullopt, false};
    case FrameKind::Disconnect:
      return {std::nullopt, true};
    case FrameKind::ConnectReply:
    case FrameKind::RequestReply:
    case FrameKind::ExecuteReply:
    case FrameKind::AdviseStartReply:
    case FrameKind::AdviseStopReply:
    case FrameKind::AdviseData:
      break;
  }
  // An answer sent to the server breaks the rules of the conversation.
  return refuse;
}

void Ddeml::RetireLater() {
  if ((retired_.empty() && endLater_.empty()) || !loop_) return;
  loop_->Post([alive = std::weak_ptr<Ddeml*>(self_)] {
    std::shared_ptr<Ddeml*> self = alive.lock();
    if (!self || !*self || (*self)->serving_ != 0) return;
    Ddeml& ddeml = **self;
    for (const auto& [listening, link] : std::exchange(ddeml.endLater_, {}))
      if (auto found = ddeml.listenings_.find(listening); found != ddeml.listenings_.end())
        found->second->transport->End(link);
    ddeml.retired_.clear();
  });
}

void Ddeml::EndServerConversation(std::uint32_t listeningId, std::uint32_t link) {
  auto listening = listenings_.find(listeningId);
  if (listening == listenings_.end()) return;
  auto begun = listening->second->links.find(link);
  if (begun == listening->second->links.end()) return;
  const std::string serviceKey = begun->second;
  listening->second->links.erase(begun);
  auto name = listening->second->names.find(serviceKey);
  if (name == listening->second->names.end()) return;
  Instance* instance = Find(name->second.instance);
  if (!instance) return;
  auto service = instance->services.find(serviceKey);
  if (service == instance->services.end()) return;
  auto found = service->second->conversations.find(link);
  if (found == service->second->conversations.end()) return;
  HCONV handle = found->second;
  service->second->conversations.erase(found);
  auto entry = conversations_.find(handle.value);
  if (entry == conversations_.end()) return;
  HSZ topic = entry->second->topic;
  for (const auto& [key, advise] : entry->second->links) ReleaseString(advise.item);
  DdeCallback callback = instance->callback;
  conversations_.erase(entry);
  ++serving_;
  callback(XTYP_DISCONNECT, 0, handle, HSZ{}, HSZ{}, HDDEDATA{}, 0, 1);
  if (--serving_ == 0) RetireLater();
  ReleaseString(topic);
}

HCONV Ddeml::DdeConnect(std::uint32_t idInst, HSZ service, HSZ topic, const void* /*context*/) {
  Instance* instance = Find(idInst);
  if (!instance) return HCONV{};
  auto fail = [&](DdeConnectFailure why) {
    instance->connectFailure = why;
    Fail(*instance, DMLERR_NO_CONV_ESTABLISHED);
    return HCONV{};
  };
  if (!service || !topic) return fail(DdeConnectFailure::Failed);
  if (!OpenFolder()) return fail(DdeConnectFailure::Failed);
  int fd = -1;
  switch (folder_->Connect(StringOf(service), fd, options_.connectTimeoutMs)) {
    case DdeSocketFolder::ConnectOutcome::Connected:
      break;
    case DdeSocketFolder::ConnectOutcome::NoServer:
      return fail(DdeConnectFailure::NoServer);
    case DdeSocketFolder::ConnectOutcome::TimedOut:
      return fail(DdeConnectFailure::TimedOut);
    case DdeSocketFolder::ConnectOutcome::Failed:
      return fail(DdeConnectFailure::Failed);
  }
  auto link = std::make_unique<DdeClientLink>(fd);
  // Our folder is private, but the server is checked as it checks us.
  if (!PeerAllowed(PeerUid(fd), options_.ownUid)) return fail(DdeConnectFailure::Failed);
  Frame request;
  request.kind = FrameKind::Connect;
  request.item = StringOf(topic);
  request.data = StringOf(service);
  Frame answer;
  switch (link->Transact(request, FrameKind::ConnectReply, answer, options_.connectTimeoutMs)) {
    case DdeClientLink::Outcome::Answered:
      if (answer.status != 1) return fail(DdeConnectFailure::TopicRefused);
      break;
    case DdeClientLink::Outcome::TimedOut:
      return fail(DdeConnectFailure::TimedOut);
    case DdeClientLink::Outcome::ServerGone:
    case DdeClientLink::Outcome::Unread:
      return fail(DdeConnectFailure::NoServer);
    case DdeClientLink::Outcome::NoRoom:
      return fail(DdeConnectFailure::NoRoom);
    case DdeClientLink::Outcome::Broken:
      return fail(DdeConnectFailure::Failed);
  }
  auto conversation = std::make_unique<Conversation>();
  conversation->instance = idInst;
  conversation->service = AddString(StringOf(service));
  conversation->topic = AddString(StringOf(topic));
  conversation->link = std::move(link);
  HCONV handle{nextConversation_++};
  conversations_.emplace(handle.value, std::move(conversation));
  instance->connectFailure = DdeConnectFailure::None;
  return handle;
}

bool Ddeml::DdeDisconnect(HCONV conversation) {
  auto found = conversations_.find(conversation.value);
  if (found == conversations_.end() || !found->second->link) return false;
  found->second->link->SendDisconnect();
  ReleaseString(found->second->service);
  ReleaseString(found->second->topic);
  for (const auto& [key, advise] : found->second->links) ReleaseString(advise.item);
  conversations_.erase(found);
  return true;
}

HDDEDATA Ddeml::DdeClientTransaction(HDDEDATA data, std::uint32_t length, HCONV conversation,
                                     HSZ item, unsigned format, unsigned type,
                                     std::uint32_t timeoutMs, std::uint32_t* result) {
  auto found = data_.find(data.value);
  if (length != kDataIsHandle || found == data_.end()) {
    if (auto entry = conversations_.find(conversation.value); entry != conversations_.end())
      if (Instance* instance = Find(entry->second->instance))
        Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }
  std::string bytes = found->second.bytes;
  // Sent: a handle the application does not own is the library's to free.
  if (!found->second.appOwned) data_.erase(found);
  return DdeClientTransaction(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size()),
      conversation, item, format, type, timeoutMs, result);
}

HDDEDATA Ddeml::DdeClientTransaction(std::span<const std::uint8_t> data, HCONV conversation,
                                     HSZ item, unsigned format, unsigned type,
                                     std::uint32_t timeoutMs, std::uint32_t* result) {
  if (result) *result = 0;
  auto found = conversations_.find(conversation.value);
  if (found == conversations_.end() || !found->second->link) return HDDEDATA{};
  Conversation& talk = *found->second;
  Instance* instance = Find(talk.instance);
  if (!instance) return HDDEDATA{};

  Frame request;
  FrameKind answerKind;
  unsigned timeoutError;
  const unsigned base = type & ~(XTYPF_NOBLOCK | XTYPF_NODATA | XTYPF_ACKREQ);
  if (base == XTYP_ADVSTART || base == XTYP_ADVSTOP) {
    const bool start = base == XTYP_ADVSTART;
    request.kind = start ? FrameKind::AdviseStart : FrameKind::AdviseStop;
    request.item = StringOf(item);
    request.format = static_cast<std::uint16_t>(format);
    if (start) {
      if (type & XTYPF_NODATA) request.status |= kAdviseNoData;
      if (type & XTYPF_ACKREQ) request.status |= kAdviseAckRequested;
    }
    if (!item || timeoutMs == TIMEOUT_ASYNC) {
      Fail(*instance, DMLERR_INVALIDPARAMETER);
      return HDDEDATA{};
    }
    Frame answer;
    const DdeClientLink::Outcome outcome = talk.link->Transact(
        request, start ? FrameKind::AdviseStartReply : FrameKind::AdviseStopReply, answer,
        timeoutMs);
    if (const unsigned error = FailureOf(outcome, DMLERR_ADVACKTIMEOUT)) {
      Fail(*instance, error);
      return HDDEDATA{};
    }
    if (answer.status != 1) {
      Fail(*instance, DMLERR_NOTPROCESSED);
      return HDDEDATA{};
    }
    std::string key = LowerAscii(request.item);
    if (start) {
      auto [entry, added] = talk.links.try_emplace(key);
      if (added) entry->second.item = AddString(request.item);
      entry->second.format = format;
      entry->second.noData = (type & XTYPF_NODATA) != 0;
      entry->second.ackRequested = (type & XTYPF_ACKREQ) != 0;
    } else if (auto entry = talk.links.find(key); entry != talk.links.end()) {
      ReleaseString(entry->second.item);
      talk.links.erase(entry);
    }
    return kDdeTrue;
  }
  if (type == XTYP_REQUEST) {
    request.kind = FrameKind::Request;
    request.item = StringOf(item);
    request.format = static_cast<std::uint16_t>(format);
    answerKind = FrameKind::RequestReply;
    timeoutError = DMLERR_DATAACKTIMEOUT;
  } else if (type == XTYP_EXECUTE) {
    request.kind = FrameKind::Execute;
    request.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
    answerKind = FrameKind::ExecuteReply;
    timeoutError = DMLERR_EXECACKTIMEOUT;
  } else {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }
  if (timeoutMs == TIMEOUT_ASYNC || request.data.size() > kMaxFrameData) {
    Fail(*instance, DMLERR_INVALIDPARAMETER);
    return HDDEDATA{};
  }

  Frame answer;
  const DdeClientLink::Outcome outcome =
      talk.link->Transact(request, answerKind, answer, timeoutMs);
  instance->lastTransactionUnread = outcome == DdeClientLink::Outcome::Unread;
  if (const unsigned error = FailureOf(outcome, timeoutError)) {
    Fail(*instance, error);
    return HDDEDATA{};
  }
  if (type == XTYP_REQUEST) {
    if (answer.status != 1) {
      Fail(*instance, DMLERR_NOTPROCESSED);
      return HDDEDATA{};
    }
    return AddData(std::move(answer.data), item, answer.format, false);
  }
  if (result) *result = answer.status;
  if (!(answer.status & DDE_FACK)) {
    Fail(*instance, DMLERR_NOTPROCESSED);
    return HDDEDATA{};
  }
  return kDdeTrue;
}

DdeServerTransport::Answer Ddeml::StartAdvise(DdeCallback& callback, HCONV handle,
                                              const Frame& frame) {
  Frame reply;
  reply.kind = FrameKind::AdviseStartReply;
  reply.transaction = frame.transaction;
  HSZ topic = conversations_.at(handle.value)->topic;
  HSZ item = AddString(frame.item);
  HDDEDATA accepted = callback(XTYP_ADVSTART, frame.format, handle, topic, item, HDDEDATA{}, 0, 0);
  auto conversation = conversations_.find(handle.value);
  if (!accepted || conversation == conversations_.end()) {
    ReleaseString(item);
    return {reply, false};
  }
  // A second start of the same item changes the link's kind.
  auto [entry, added] = conversation->second->links.try_emplace(LowerAscii(frame.item));
  if (added) {
    entry->second.item = item;
  } else {
    ReleaseString(item);
  }
  entry->second.format = frame.format;
  entry->second.noData = (frame.status & kAdviseNoData) != 0;
  entry->second.ackRequested = (frame.status & kAdviseAckRequested) != 0;
  if (!entry->second.ackRequested) entry->second.awaitingAck = false;
  // A conversation that holds a link is never closed for being quiet.
  if (DdeServerTransport* transport = TransportOf(*conversation->second))
    transport->KeepHeld(conversation->second->serverLink, true);
  reply.status = 1;
  return {reply, false};
}

DdeServerTransport::Answer Ddeml::StopAdvise(DdeCallback& callback, HCONV handle,
                                             const Frame& frame) {
  Frame reply;
  reply.kind = FrameKind::AdviseStopReply;
  reply.transaction = frame.transaction;
  Conversation& conversation = *conversations_.at(handle.value);
  auto entry = conversation.links.find(LowerAscii(frame.item));
  if (entry == conversation.links.end()) return {reply, false};
  HSZ item = entry->second.item;
  HSZ topic = conversation.topic;
  conversation.links.erase(entry);
  if (DdeServerTransport* transport = TransportOf(conversation);
      transport && conversation.links.empty())
    transport->KeepHeld(conversation.serverLink, false);
  callback(XTYP_ADVSTOP, frame.format, handle, topic, item, HDDEDATA{}, 0, 0);
  ReleaseString(item);
  reply.status = 1;
  return {reply, false};
}

void Ddeml::AcknowledgeAdvise(HCONV handle, const Frame& frame) {
  Conversation& conversation = *conversations_.at(handle.value);
  std::string key = LowerAscii(frame.item);
  auto entry = conversation.links.find(key);
  // An ack of anything but the data awaited changes nothing.
  if (entry == conversation.links.end() || !entry->second.awaitingAck ||
      entry->second.lastSent != frame.transaction)
    return;
  entry->second.awaitingAck = false;
  if (entry->second.pending) SendAdvise(handle, key, CADV_LATEACK);
}

DdeServerTransport* Ddeml::TransportOf(const Conversation& conversation) {
  Instance* instance = Find(conversation.instance);
  if (!instance) return nullptr;
  auto service = instance->services.find(conversation.serviceKey);
  if (service == instance->services.end()) return nullptr;
  auto listening = listenings_.find(service->second->listening);
  return listening == listenings_.end() ? nullptr : listening->second->transport.get();
}

void Ddeml::SendAdvise(HCONV handle, const std::string& itemKey, std::uintptr_t remaining) {
  auto conversation = conversations_.find(handle.value);
  if (conversation == conversations_.end() || conversation->second->link) return;
  auto entry = conversation->second->links.find(itemKey);
  if (entry == conversation->second->links.end()) return;
  AdviseLink& advise = entry->second;
  DdeServerTransport* transport = TransportOf(*conversation->second);
  Instance* instance = Find(conversation->second->instance);
  if (!transport || !instance) return;
  const std::uint32_t serverLink = conversation->second->serverLink;
  if (advise.awaitingAck || !transport->HasRoomToPush(serverLink)) {
    advise.pending = true;
    return;
  }
  advise.pending = false;
  Frame notice;
  notice.kind = FrameKind::AdviseData;
  notice.item = StringOf(advise.item);
  notice.format = static_cast<std::uint16_t>(advise.format);
  notice.status = static_cast<std::uint16_t>((advise.noData ? kAdviseNoData : 0) |
                                             (advise.ackRequested ? kAdviseAckRequested : 0));
  if (!advise.noData) {
    DdeCallback callback = instance->callback;
    HSZ topic = conversation->second->topic;
    HSZ item = advise.item;
    unsigned format = advise.format;
    HDDEDATA data = callback(XTYP_ADVREQ, format, handle, topic, item, HDDEDATA{}, remaining, 0);
    auto found = data_.find(data.value);
    if (!data || found == data_.end()) return;
    notice.data = found->second.bytes;
    if (!found->second.appOwned) data_.erase(found);
    // The callback may have ended the conversation or the link.
    conversation = conversations_.find(handle.value);
    if (conversation == conversations_.end()) return;
    entry = conversation->second->links.find(itemKey);
    if (entry == conversation->second->links.end()) return;
    transport = TransportOf(*conversation->second);
    if (!transport) return;
  }
  AdviseLink& sent = entry->second;
  notice.transaction = conversation->second->nextAdvise++;
  if (transport->Push(serverLink, notice) != DdeServerTransport::PushOutcome::Sent) return;
  sent.lastSent = notice.transaction;
  sent.awaitingAck = sent.ackRequested;
}

bool Ddeml::DdePostAdvise(std::uint32_t idInst, HSZ topic, HSZ item) {
  Instance* instance = Find(idInst);
  if (!instance) return false;
  // Collected first: the callbacks may change what is linked.
  std::vector<std::pair<HCONV, std::string>> due;
  for (const auto& [key, service] : instance->services) {
    for (const auto& [link, handle] : service->conversations) {
      auto conversation = conversations_.find(handle.value);
      if (conversation == conversations_.end()) continue;
      if (topic && DdeCmpStringHandles(topic, conversation->second->topic) != 0) continue;
      for (const auto& [itemKey, advise] : conversation->second->links)
        if (!item || DdeCmpStringHandles(item, advise.item) == 0) due.emplace_back(handle, itemKey);
    }
  }
  ++serving_;
  for (std::size_t i = 0; i < due.size(); ++i) {
    std::uintptr_t remaining = 0;
    for (std::size_t j = i + 1; j < due.size(); ++j)
      if (due[j].second == due[i].second) ++remaining;
    SendAdvise(due[i].first, due[i].second, remaining);
  }
  if (--serving_ == 0) RetireLater();
  return true;
}

void Ddeml::AdviseDrained(std::uint32_t listeningId, std::uint32_t link) {
  auto listening = listenings_.find(listeningId);
  if (listening == listenings_.end()) return;
  auto begun = listening->second->links.find(link);
  if (begun == listening->second->links.end()) return;
  auto name = listening->second->names.find(begun->second);
  if (name == listening->second->names.end()) return;
  Instance* instance = Find(name->second.instance);
  if (!instance) return;
  auto service = instance->services.find(begun->second);
  if (service == instance->services.end()) return;
  auto found = service->second->conversations.find(link);
  if (found == service->second->conversations.end()) return;
  HCONV handle = found->second;
  auto conversation = conversations_.find(handle.value);
  if (conversation == conversations_.end()) return;
  std::vector<std::string> marked;
  for (const auto& [key, advise] : conversation->second->links)
    if (advise.pending && !advise.awaitingAck) marked.push_back(key);
  ++serving_;
  for (std::size_t i = 0; i < marked.size(); ++i) SendAdvise(handle, marked[i], 0);
  if (--serving_ == 0) RetireLater();
}

long Ddeml::PeerProcess(HCONV conversation) {
  auto found = conversations_.find(conversation.value);
  if (found == conversations_.end() || found->second->link) return 0;
  DdeServerTransport* transport = TransportOf(*found->second);
  return transport ? transport->PeerPid(found->second->serverLink) : 0;
}

bool Ddeml::HoldsAdviseLink(HCONV conversation) const {
  auto found = conversations_.find(conversation.value);
  return found != conversations_.end() && !found->second->links.empty();
}

int Ddeml::ConversationSocket(HCONV conversation) const {
  auto found = conversations_.find(conversation.value);
  if (found == conversations_.end() || !found->second->link) return -1;
  return found->second->link->fd();
}

void Ddeml::EndClientConversation(HCONV handle) {
  auto found = conversations_.find(handle.value);
  if (found == conversations_.end()) return;
  Instance* instance = Find(found->second->instance);
  ReleaseString(found->second->service);
  ReleaseString(found->second->topic);
  for (const auto& [key, advise] : found->second->links) ReleaseString(advise.item);
  conversations_.erase(found);
  if (instance) {
    DdeCallback callback = instance->callback;
    callback(XTYP_DISCONNECT, 0, handle, HSZ{}, HSZ{}, HDDEDATA{}, 0, 0);
  }
}

Ddeml::AdviseDelivery Ddeml::DeliverAdvise(HCONV handle, unsigned timeoutMs) {
  bool delivered = false;
  for (;;) {
    auto found = conversations_.find(handle.value);
    if (found == conversations_.end() || !found->second->link) return AdviseDelivery::Ended;
    Conversation& talk = *found->second;
    Frame notice;
    switch (talk.link->NextAdvise(notice, delivered ? 0 : timeoutMs)) {
      case DdeClientLink::Outcome::Answered:
        break;
      case DdeClientLink::Outcome::TimedOut:
        return delivered ? AdviseDelivery::Delivered : AdviseDelivery::Nothing;
      case DdeClientLink::Outcome::ServerGone:
      case DdeClientLink::Outcome::Unread:
      case DdeClientLink::Outcome::NoRoom:
      case DdeClientLink::Outcome::Broken:
        EndClientConversation(handle);
        return AdviseDelivery::Ended;
    }
    Instance* instance = Find(talk.instance);
    if (!instance) return AdviseDelivery::Ended;
    DdeCallback callback = instance->callback;
    HSZ topic = talk.topic;
    HSZ item = AddString(notice.item);
    HDDEDATA data{};
    if (!(notice.status & kAdviseNoData)) data = AddData(notice.data, item, notice.format, false);
    HDDEDATA answer = callback(XTYP_ADVDATA, notice.format, handle, topic, item, data, 0, 0);
    if (data) DdeFreeDataHandle(data);
    ReleaseString(item);
    delivered = true;
    if (!(notice.status & kAdviseAckRequested)) continue;
    // The callback may have ended the conversation.
    found = conversations_.find(handle.value);
    if (found == conversations_.end()) return AdviseDelivery::Delivered;
    Frame ack;
    ack.kind = FrameKind::AdviseAck;
    ack.transaction = notice.transaction;
    ack.item = notice.item;
    ack.format = notice.format;
    ack.status = static_cast<std::uint16_t>(answer.value & 0xFFFF);
    if (found->second->link->Post(ack, options_.connectTimeoutMs) !=
        DdeClientLink::Outcome::Answered) {
      EndClientConversation(handle);
      return AdviseDelivery::Ended;
    }
  }
}

const DdeServerCounters* Ddeml::ServerCounters(std::string_view service) const {
  std::optional<std::string> key = DdeSocketFolder::SocketName(service);
  if (!key) return nullptr;
  for (const auto& [id, instance] : instances_) {
    auto found = instance->services.find(*key);
    if (found == instance->services.end()) continue;
    auto listening = listenings_.find(found->second->listening);
    return listening == listenings_.end() ? nullptr : &listening->second->transport->counters();
  }
  return nullptr;
}

}  // namespace corvane
