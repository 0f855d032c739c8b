#pragma once
// A DDE client for tests, through our DDEML: connect, request, execute.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dde/Ddeml.h"

namespace corvane::testing {

class DdeClient {
 public:
  explicit DdeClient(const std::filesystem::path& machineFolder, DdemlOptions options = {})
      : ddeml(machineFolder, nullptr, options) {
    ddeml.InitializeClient(instance);
  }

  HCONV Connect(std::string_view service, std::string_view topic) {
    HSZ serviceHandle = ddeml.DdeCreateStringHandle(instance, service, 0);
    HSZ topicHandle = ddeml.DdeCreateStringHandle(instance, topic, 0);
    HCONV conversation = ddeml.DdeConnect(instance, serviceHandle, topicHandle, nullptr);
    ddeml.DdeFreeStringHandle(instance, serviceHandle);
    ddeml.DdeFreeStringHandle(instance, topicHandle);
    return conversation;
  }

  // The data's bytes; none when no data came.
  std::optional<std::string> Request(HCONV conversation, std::string_view item,
                                     std::uint32_t timeoutMs = 3000) {
    HSZ itemHandle = ddeml.DdeCreateStringHandle(instance, item, 0);
    HDDEDATA data =
        ddeml.DdeClientTransaction(std::span<const std::uint8_t>(), conversation, itemHandle,
                                   CF_TEXT, XTYP_REQUEST, timeoutMs, nullptr);
    ddeml.DdeFreeStringHandle(instance, itemHandle);
    if (!data) return std::nullopt;
    std::string bytes = ddeml.DataBytes(data);
    ddeml.DdeFreeDataHandle(data);
    return bytes;
  }

  // The answer's flag word (0 when none came); the text goes with its zero.
  std::uint32_t Execute(HCONV conversation, std::string_view text, std::uint32_t timeoutMs = 3000) {
    std::string bytes(text);
    bytes.push_back('\0');
    std::uint32_t result = 0;
    ddeml.DdeClientTransaction(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), conversation,
        HSZ{}, CF_TEXT, XTYP_EXECUTE, timeoutMs, &result);
    return result;
  }

  unsigned LastError() { return ddeml.DdeGetLastError(instance); }

  Ddeml ddeml;
  std::uint32_t instance = 0;
};

}  // namespace corvane::testing
