// A line of the batch protocol: a JSON request, or text typed into the
// command edit box, carried out on a host that records what it was asked.

#include "ui/FakeHost.h"
#include "ui/batch/BatchFrontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::BatchFrontend batch;
  corvane::testing::FakeHost host;
  host.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  corvane::JsonValue result =
      batch.HandleLine(host, host, std::string_view(reinterpret_cast<const char*>(data), size));
  corvane::WriteJson(result);
  return 0;
}
