#pragma once
// A front end for tests: records everything the engine asks of it.

#include <map>
#include <string>
#include <vector>

#include "platform/ports/EnginePorts.h"

namespace corvane::testing {

struct RecordedBox {
  bool owned;
  std::string text;
  std::string caption;
  unsigned style;
};

class RecordingFrontend : public EnginePorts {
 public:
  void Append(std::string_view text) override { transcript.append(text); }
  void Clear() override { transcript.clear(); }
  void MessageBeep(Beep beep) override { beeps.push_back(beep); }
  int MessageBox(bool owned, std::string_view text, std::string_view caption,
                 unsigned style) override {
    boxes.push_back({owned, std::string(text), std::string(caption), style});
    return boxAnswer;
  }
  void ClearCommandEdit() override { ++commandEditClears; }
  void FlashWindow() override { ++flashes; }
  void SetStatusField(int id, int value) override {
    status[id] = value;
    statusOrder.push_back(id);
  }
  void Request(WindowRequest request) override { requests.push_back(request); }

  std::string transcript;
  std::vector<Beep> beeps;
  std::vector<RecordedBox> boxes;
  int boxAnswer = IDOK;
  int commandEditClears = 0;
  int flashes = 0;
  std::map<int, int> status;
  std::vector<int> statusOrder;
  std::vector<WindowRequest> requests;
};

}  // namespace corvane::testing
