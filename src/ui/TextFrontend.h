#pragma once
// The part that the windowless front ends share: the output pane's text and
// the status fields' texts, held as the window would hold them.

#include <string>
#include <string_view>

#include "ui/FrontendView.h"
#include "ui/StatusFields.h"

namespace corvane {

class TextFrontend : public FrontendView {
 public:
  // EM_REPLACESEL with the caret at the end: the text is added at the end.
  void Append(std::string_view text) override;
  // WM_SETTEXT with "".
  void Clear() override;
  void SetStatusField(int id, int value) override;

  const std::string& transcript() const { return transcript_; }
  const StatusTexts& status() const { return status_; }

 protected:
  // Told after the pane changed: the text added, or a clear.
  virtual void Appended(std::string_view /*text*/) {}
  virtual void Cleared() {}

 private:
  std::string transcript_;
  StatusTexts status_;
};

}  // namespace corvane
