#include "app/WatchServer.h"

#include <span>

#include "app/DdeServer.h"
#include "platform/dde/DdeFrame.h"
#include "platform/dde/Ddeml.h"

namespace corvane {

WatchServer::WatchServer(Ddeml& ddeml, WatchServerPort& port) : ddeml_(ddeml), port_(port) {}

WatchServer::~WatchServer() {
  Unregister();
}

bool WatchServer::Register() {
  if (ddeml_.DdeInitialize(
          instance_,
          [this](unsigned type, unsigned format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                 HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2) {
            return Callback(type, format, conversation, hsz1, hsz2, data, data1, data2);
          },
          0, 0) != DMLERR_NO_ERROR)
    return false;
  initialized_ = true;
  service_ = ddeml_.DdeCreateStringHandle(instance_, kWatchServiceName, CP_WINANSI);
  setTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdeSetTopic, CP_WINANSI);
  pathTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdePathTopic, CP_WINANSI);
  systemTopic_ = ddeml_.DdeCreateStringHandle(instance_, kDdeSystemTopic, CP_WINANSI);
  pathItem_ = ddeml_.DdeCreateStringHandle(instance_, "PATH", CP_WINANSI);
  changesItem_ = ddeml_.DdeCreateStringHandle(instance_, kWatchChangesItem, CP_WINANSI);
  if (!service_ || !ddeml_.DdeNameService(instance_, service_, HSZ{}, DNS_REGISTER)) return false;
  registered_ = true;
  return true;
}

void WatchServer::Unregister() {
  if (!initialized_) return;
  if (registered_) ddeml_.DdeNameService(instance_, service_, HSZ{}, DNS_UNREGISTER);
  registered_ = false;
  initialized_ = false;
  ddeml_.DdeUninitialize(instance_);
}

bool WatchServer::IsTopic(HSZ topic, HSZ handle) const {
  return ddeml_.DdeCmpStringHandles(topic, handle) == 0;
}

HDDEDATA WatchServer::VariableData(HSZ item) {
  // As the Corvane service answers a request.
  std::string text =
      port_.FindVariableString(RequestedVariableName(ddeml_, instance_, item)).value_or("");
  return ddeml_.DdeCreateDataHandle(instance_, TextWithZero(text), 0, item, CF_TEXT, 0);
}

void WatchServer::Changed(const std::vector<std::string>& names) {
  if (!registered_) return;
  bool path = false;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    HSZ item = ddeml_.DdeCreateStringHandle(instance_, name, CP_WINANSI);
    if (!item) continue;
    ddeml_.DdePostAdvise(instance_, setTopic_, item);
    if (ddeml_.DdeCmpStringHandles(item, pathItem_) == 0) path = true;
    ddeml_.DdeFreeStringHandle(instance_, item);
  }
  if (path) ddeml_.DdePostAdvise(instance_, pathTopic_, pathItem_);
}

HDDEDATA WatchServer::Callback(unsigned type, unsigned /*format*/, HCONV /*conversation*/, HSZ hsz1,
                               HSZ hsz2, HDDEDATA /*data*/, std::uintptr_t /*data1*/,
                               std::uintptr_t /*data2*/) {
  const bool set = IsTopic(hsz1, setTopic_);
  const bool path = IsTopic(hsz1, pathTopic_);
  const bool system = IsTopic(hsz1, systemTopic_);
  switch (type) {
    case XTYP_CONNECT:
      port_.TransactionArrived();
      return set || path || system ? kDdeTrue : kDdeFalse;
    case XTYP_ADVSTART:
      port_.TransactionArrived();
      if (set) return ddeml_.StringOf(hsz2).empty() ? kDdeFalse : kDdeTrue;
      if (path) return IsTopic(hsz2, pathItem_) ? kDdeTrue : kDdeFalse;
      return kDdeFalse;
    case XTYP_REQUEST: {
      port_.TransactionArrived();
      if (system) {
        if (!IsTopic(hsz2, changesItem_)) return HDDEDATA{};
        std::string text = port_.ChangesText();
        // A log of long values may outgrow one answer: its end is cut.
        if (text.size() >= kMaxFrameData) text.resize(kMaxFrameData - 1);
        return ddeml_.DdeCreateDataHandle(instance_, TextWithZero(text), 0, hsz2, CF_TEXT, 0);
      }
      if (set || (path && IsTopic(hsz2, pathItem_))) return VariableData(hsz2);
      return HDDEDATA{};
    }
    case XTYP_ADVREQ:
      // Asked by our own post, which knows the item changed.
      return VariableData(hsz2);
    default:
      return HDDEDATA{};
  }
}

}  // namespace corvane
