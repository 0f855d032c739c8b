#include "app/DdeServer.h"

#include <span>
#include <utility>

#include "platform/dde/Ddeml.h"
#include "ui/main/MainWindow.h"

namespace corvane {

std::span<const std::uint8_t> TextWithZero(const std::string& text) {
  // c_str() ends with the zero the data takes along.
  return {reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1};
}

std::string RequestedVariableName(Ddeml& ddeml, std::uint32_t instance, HSZ item) {
  char name[kDdeItemRoom + 1] = {};
  ddeml.DdeQueryString(instance, item, name, 0);
  return name;
}

namespace {}  // namespace

DdeServer::DdeServer(Ddeml& ddeml, DdeServerWindow& window) : ddeml_(ddeml), window_(window) {}

// The callback given to DdeInitialize captures this, so the instance has to end before the object
// does.
DdeServer::~DdeServer() {
  Unregister();
}

// A false return after DdeInitialize leaves initialized_ set and registered_ clear, so Unregister
// still ends the instance but does not withdraw a name that was not announced.
bool DdeServer::RegisterDdeService() {
  if (ddeml_.DdeInitialize(
          instance_,
          [this](unsigned type, unsigned format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                 HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2) {
            return DDECALLBACK(type, format, conversation, hsz1, hsz2, data, data1, data2);
          },
          0, 0) != DMLERR_NO_ERROR)
    return false;
  initialized_ = true;
  for (const DdeSystemItem& entry : kDdeSystemItems) {
    HSZ item = ddeml_.DdeCreateStringHandle(instance_, entry.name, CP_WINANSI);
    std::string text(entry.text);
    // HDATA_APPOWNED keeps the handle with the server after the callback returns it, so one handle
    // can answer the same item repeatedly.
    HDDEDATA data =
        ddeml_.DdeCreateDataHandle(instance_, TextWithZero(text), 0, item, CF_TEXT, HDATA_APPOWNED);
    system_.push_back({item, data});
  }
  service_ = ddeml_.DdeCreateStringHandle(instance_, kDdeServiceName, CP_WINANSI);
  if (!service_) return false;
  pathTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdePathTopic, CP_WINANSI);
  setTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdeSetTopic, CP_WINANSI);
  systemTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdeSystemTopic, CP_WINANSI);
  if (!ddeml_.DdeNameService(instance_, service_, HSZ{}, DNS_REGISTER)) return false;
  registered_ = true;
  return true;
}

void DdeServer::Unregister() {
  if (!initialized_) return;
  if (registered_) ddeml_.DdeNameService(instance_, service_, HSZ{}, DNS_UNREGISTER);
  registered_ = false;
  initialized_ = false;
  ddeml_.DdeUninitialize(instance_);
}

bool DdeServer::IsTopic(HSZ topic, HSZ handle) const {
  return ddeml_.DdeCmpStringHandles(topic, handle) == 0;
}

HDDEDATA DdeServer::DDECALLBACK(unsigned type, unsigned /*format*/, HCONV conversation, HSZ hsz1,
                                HSZ hsz2, HDDEDATA data, std::uintptr_t /*data1*/,
                                std::uintptr_t /*data2*/) {
  switch (type) {
    case XTYP_CONNECT: {
      bool accepted =
          IsTopic(hsz1, pathTopic_) || IsTopic(hsz1, setTopic_) || IsTopic(hsz1, systemTopic_);
      Record({"connect", ddeml_.StringOf(hsz1), "", "", accepted ? "accepted" : "refused"});
      return accepted ? kDdeTrue : kDdeFalse;
    }
    case XTYP_REQUEST:
      return Request(hsz1, hsz2);
    case XTYP_EXECUTE:
      return Execute(conversation, hsz1, data);
    default:
      return HDDEDATA{};
  }
}

HDDEDATA DdeServer::Request(HSZ topic, HSZ item) {
  DdeTransactionRecord record{"request", ddeml_.StringOf(topic), ddeml_.StringOf(item), "", ""};
  HDDEDATA answer{};
  if (IsTopic(topic, systemTopic_)) {
    for (const SystemEntry& entry : system_) {
      if (ddeml_.DdeCmpStringHandles(item, entry.item) == 0) {
        answer = entry.data;
        break;
      }
    }
    if (answer) {
      std::string text = ddeml_.DataBytes(answer);
      record.answer = text.substr(0, text.find('\0'));
    } else {
      record.answer = "no data";
    }
  } else if (IsTopic(topic, pathTopic_) || IsTopic(topic, setTopic_)) {
    std::string text =
        window_.FindVariableString(RequestedVariableName(ddeml_, instance_, item)).value_or("");
    // The reply passes through the CommandBuffer; a string longer than it
    // is still answered whole.
    window_.SetCommandBuffer(text);
    answer = ddeml_.DdeCreateDataHandle(instance_, TextWithZero(text), 0, item, CF_TEXT, 0);
    record.answer = text;
  } else {
    record.answer = "no data";
  }
  Record(std::move(record));
  return answer;
}

std::string DdeServer::ExecuteText(std::string_view data, std::string& droppedWords) {
  droppedWords.clear();
  std::string_view text = data.substr(0, data.find('\0'));
  if (text.size() <= kDdeExecuteRoom) return std::string(text);
  // A word that crosses the room is left out whole, with what follows it.
  std::size_t cut = kDdeExecuteRoom;
  // text[127] is the first character past the room: a blank there means the 127 before it end on a
  // whole word. Otherwise the cut moves back to the last blank: with blanks at 120 and 130 only,
  // 120 characters run and the words from 121 on are dropped. With no blank before it the cut is 0
  // and the whole text is dropped.
  if (text[cut] != ' ') {
    std::size_t blank = text.substr(0, cut).find_last_of(' ');
    cut = blank == std::string_view::npos ? 0 : blank;
  }
  std::string_view rest = text.substr(cut);
  std::size_t first = rest.find_first_not_of(' ');
  std::size_t last = rest.find_last_not_of(' ');
  if (first != std::string_view::npos) droppedWords.assign(rest.substr(first, last - first + 1));
  return std::string(text.substr(0, cut));
}

HDDEDATA DdeServer::Execute(HCONV conversation, HSZ topic, HDDEDATA data) {
  const bool path = IsTopic(topic, pathTopic_);
  std::string bytes = ddeml_.DataBytes(data);
  DdeTransactionRecord record{"execute", ddeml_.StringOf(topic), "",
                              bytes.substr(0, bytes.find('\0')), ""};
  if (!path && !IsTopic(topic, setTopic_)) {
    record.answer = "refused";
    Record(std::move(record));
    return HDDEDATA{};
  }
  window_.SetCaption(kDdeExecuteCaption);
  window_.FlashCaption(true);
  std::string dropped;
  std::string command = ExecuteText(bytes, dropped);
  window_.SetCommandBuffer(command);
  window_.SetCommandEditText(command);
  window_.ExecuteFrom(ddeml_.PeerProcess(conversation));
  window_.RunCommand(path ? CMD_RUN_PATH : CMD_RUN_SET);
  if (!dropped.empty()) window_.AppendTranscript(std::string(kDdeDroppedWordsText) + dropped);
  // A path command line's caption is the whole command, not only the first
  // word the split left in place; an assignment's is the CommandBuffer as
  // it left it.
  window_.SetCaption(path ? command : window_.CommandBuffer());
  window_.FlashCaption(false);
  record.answer = "DDE_FACK";
  Record(std::move(record));
  return HDDEDATA{DDE_FACK};
}

void DdeServer::Record(DdeTransactionRecord record) {
  records_.push_back(std::move(record));
  // Past 1000 entries the oldest goes and is counted: 1003 transactions between two TakeRecords
  // calls give the last 1000 and a leftOut of 3.
  if (records_.size() > kDdeRecordsKept) {
    records_.pop_front();
    ++leftOut_;
  }
}

std::vector<DdeTransactionRecord> DdeServer::TakeRecords(std::size_t& leftOut) {
  leftOut = std::exchange(leftOut_, 0);
  std::vector<DdeTransactionRecord> taken(std::make_move_iterator(records_.begin()),
                                          std::make_move_iterator(records_.end()));
  records_.clear();
  return taken;
}

}  // namespace corvane
