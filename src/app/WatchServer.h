#pragma once
// The program's second DDE service, CorvaneWatch: advise links that follow
// the master environment. On topic SET any variable name is an item, on
// topic PATH the item PATH; the data of a link, and of a request, is what a
// request of the item on the Corvane service gives (NAME=value, a single
// zero byte when the variable is not set). Whenever a linked variable
// changes, whoever changed it, its links get an advise. The System topic
// answers the item Changes: the log of changes since start-up and the
// difference from the start-up environment.
//
// The Corvane service (DdeServer.h) is not touched by any of this.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde/DdeTypes.h"

namespace corvane {

class Ddeml;

constexpr std::string_view kWatchServiceName = "CorvaneWatch";
constexpr std::string_view kWatchChangesItem = "Changes";

// The run, as the watch service reaches it.
class WatchServerPort {
 public:
  virtual ~WatchServerPort() = default;
  // The data of a request of the item on the Corvane service.
  virtual std::optional<std::string> FindVariableString(std::string_view name) = 0;
  // The log and the difference from start-up.
  virtual std::string ChangesText() = 0;
  // A transaction came: changes made by others are noticed now.
  virtual void TransactionArrived() = 0;
};

class WatchServer {
 public:
  WatchServer(Ddeml& ddeml, WatchServerPort& port);
  ~WatchServer();
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  bool Register();
  void Unregister();

  // These variables changed: their links get an advise.
  void Changed(const std::vector<std::string>& names);

  HDDEDATA Callback(unsigned type, unsigned format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                    HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2);

 private:
  bool IsTopic(HSZ topic, HSZ handle) const;
  HDDEDATA VariableData(HSZ item);

  Ddeml& ddeml_;
  WatchServerPort& port_;
  std::uint32_t instance_ = 0;
  bool initialized_ = false;
  bool registered_ = false;
  HSZ service_;
  HSZ setTopic_;
  HSZ pathTopic_;
  HSZ systemTopic_;
  HSZ pathItem_;
  HSZ changesItem_;
};

}  // namespace corvane
