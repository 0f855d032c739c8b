#pragma once
// The program's DDE server: service "Corvane" with the topics PATH, SET and
// System. An execute on PATH runs a path command line, one on SET an
// assignment; a request on either answers a variable's whole NAME=value
// string; System answers seven fixed items. Registered while the main
// window is made (RegisterDdeService), unregistered when the run ends.
//
// Texts of the transactions go through the main window as the Part says:
// the caption, the flash, the command edit box (122), the CommandBuffer and
// the commands 101 and 109, reached through DdeServerWindow.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde/DdeTypes.h"
#include "ui/frontend/RunView.h"

namespace corvane {

class Ddeml;

constexpr std::string_view kDdeServiceName = "Corvane";
// String table entries 9 and 10, and the System topic.
constexpr std::string_view kDdePathTopic = "PATH";
constexpr std::string_view kDdeSetTopic = "SET";
constexpr std::string_view kDdeSystemTopic = "System";
constexpr std::string_view kDdeExecuteCaption = "PROCESSING DDE EXECUTE TRANSACTION...";

// The System items, in table order, with their texts (entries 1 to 7),
// served exactly as they stand.
struct DdeSystemItem {
  std::string_view name;
  std::string_view text;
};
constexpr DdeSystemItem kDdeSystemItems[] = {
    {"Formats", "Not Available "},
    {"Help",
     "Use DDE Execute\nTopics:\n PATH - for path operations\nSET - for other environment "
     "operations \n Use the normal DOS syntax as command s for the SET topic. \n Use Corvane "
     "commands as documented in the user's guide and help file for the PATH topic."},
    {"TopicItemList", "Not Available"},
    {"ReturnMessage", "Not Available"},
    {"Status", "Server is READY"},
    {"SysItems", "Formats, Help, ItemList, RtnMsg, Status, SysItems, Topics"},
    {"Topics", "System, Dirkeep, Set"},
};

// The item name buffer of a PATH or SET request: 25 bytes.
constexpr std::size_t kDdeItemRoom = 24;

class Ddeml;

// What both of Corvane's services answer a variable with: the name a
// request or link asks for (its item cut to kDdeItemRoom), and a text as
// data with its zero.
std::string RequestedVariableName(Ddeml& ddeml, std::uint32_t instance, HSZ item);
std::span<const std::uint8_t> TextWithZero(const std::string& text);
// DdeGetData takes at most 128 bytes of an execute into the CommandBuffer
// (kDdeExecuteRoom); of a longer text the whole words within its first 127
// characters run.
constexpr std::string_view kDdeDroppedWordsText =
    "\r\nThe DDE execute was longer than 127 characters; these words of it were not run: ";

// The main window and the run, as the server reaches them.
class DdeServerWindow {
 public:
  virtual ~DdeServerWindow() = default;
  // SetWindowText of the main window.
  virtual void SetCaption(std::string_view text) = 0;
  // FlashWindow of the main window.
  virtual void FlashCaption(bool invert) = 0;
  // SetDlgItemText of the command edit box (122).
  virtual void SetCommandEditText(std::string_view text) = 0;
  virtual void SetCommandBuffer(std::string_view text) = 0;
  // The CommandBuffer as the last command left it (an assignment puts its
  // name in capitals, a removal cuts it at its '=').
  virtual std::string CommandBuffer() const = 0;
  // Main window commands 101 (path command line) and 109 (assignment),
  // run to completion.
  virtual void RunCommand(unsigned command) = 0;
  // FindVariable with the item as given (upper-cased unless LowerCase is
  // "ON"): the whole NAME=value string, or none.
  virtual std::optional<std::string> FindVariableString(std::string_view name) = 0;
  virtual void AppendTranscript(std::string_view text) = 0;
  // The process id of the client whose execute runs next (0: unknown).
  virtual void ExecuteFrom(long /*pid*/) {}
};

// The transactions answered are kept for the front ends (RunView.h):
// a connect's answer is "accepted" or "refused", a request's the text or
// "no data", an execute's "DDE_FACK" or "refused".
using DdeTransactionRecord = DdeTransaction;

constexpr std::size_t kDdeRecordsKept = 1000;

class DdeServer {
 public:
  DdeServer(Ddeml& ddeml, DdeServerWindow& window);
  ~DdeServer();
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  // Steps 1 to 5 of the registration; false at the first that fails.
  bool RegisterDdeService();
  // Unregisters the service and ends the instance (the end of the run).
  void Unregister();
  bool registered() const { return registered_; }

  HDDEDATA DDECALLBACK(unsigned type, unsigned format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                       HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2);

  // The transactions answered since the last call, the last kDdeRecordsKept
  // of them, and how many older ones were left out.
  std::vector<DdeTransactionRecord> TakeRecords(std::size_t& leftOut);

  // The text an execute runs: up to its first zero, and of a text over 127
  // characters the whole words within the first 127; the words left out.
  static std::string ExecuteText(std::string_view data, std::string& droppedWords);

 private:
  HDDEDATA Request(HSZ topic, HSZ item);
  HDDEDATA Execute(HCONV conversation, HSZ topic, HDDEDATA data);
  bool IsTopic(HSZ topic, HSZ handle) const;
  void Record(DdeTransactionRecord record);

  Ddeml& ddeml_;
  DdeServerWindow& window_;
  std::uint32_t instance_ = 0;
  bool initialized_ = false;
  bool registered_ = false;
  HSZ service_;
  HSZ pathTopic_;
  HSZ setTopic_;
  HSZ systemTopic_;
  struct SystemEntry {
    HSZ item;
    HDDEDATA data;
  };
  std::vector<SystemEntry> system_;
  std::deque<DdeTransactionRecord> records_;
  std::size_t leftOut_ = 0;
};

}  // namespace corvane
