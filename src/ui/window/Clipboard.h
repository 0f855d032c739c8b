#pragma once
// The clipboard the edit controls cut, copy and paste through: its text
// (CF_TEXT: bytes, lines ended by CR LF). The window layer keeps one of its
// own (batch and console show it); a screen with a host clipboard gives
// that instead (Screen::HostClipboard).

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The text on it; none when it holds no text.
  virtual std::optional<std::string> Text() const = 0;
  virtual void SetText(std::string_view text) = 0;
};

class OwnClipboard final : public Clipboard {
 public:
  std::optional<std::string> Text() const override { return text_; }
  void SetText(std::string_view text) override { text_ = std::string(text); }

 private:
  std::optional<std::string> text_;
};

}  // namespace corvane
