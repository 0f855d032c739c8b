/*
 * Turns a SIGBUS inside a registered mapping into a prepared message and a fixed exit status.
 * GuardMapping fills a slot under the mutex and publishes it by storing its start last;
 * UnguardMapping frees it by zeroing the start. OnSigbus reads the slots without the mutex, since
 * the thread it interrupts may hold it, and passes other faults to the handler that Install saved.
 */
#include "platform/machine/image/ImageGuard.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/machine/image/MachineImage.h"

namespace corvane {
namespace {

constexpr std::size_t kMaxGuarded = 32;
constexpr std::size_t kMessageRoom = 1024;

struct Guarded {
  std::atomic<uintptr_t> start{0};  // 0: a free slot
  std::size_t size = 0;
  std::size_t length = 0;  // of its message
};

// The slots apart from their messages, so that finding a slot reads one
// small table, not a page of every message (a start-up then touches one).
std::array<Guarded, kMaxGuarded> guarded;
std::array<std::array<char, kMessageRoom>, kMaxGuarded> messages;
std::mutex guardedMutex;
struct sigaction previous {};
std::once_flag installed;

// For a guarded fault only write and _exit are called, as both are async-signal-safe; the text was
// formatted beforehand because formatting could allocate.
void OnSigbus(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (std::size_t slot = 0; slot < kMaxGuarded; ++slot) {
    const Guarded& entry = guarded[slot];
    const uintptr_t start = entry.start.load(std::memory_order_acquire);
    // Subtracting avoids an overflow of start + size. With start 1000h and size 2000h, 2FFFh is
    // inside and 3000h is not.
    if (start != 0 && address >= start && address - start < entry.size) {
      ssize_t ignored = ::write(STDERR_FILENO, messages[slot].data(), entry.length);
      (void)ignored;
      ::_exit(kImageLostExitCode);
    }
  }
  // Not an image: what was there before handles it.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  // An ignored SIGBUS takes the default path too, since returning would only repeat the fault.
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
    previous.sa_handler(signal);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);  // the fault repeats and ends the program as it would have
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnSigbus;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous);
}

}  // namespace

void GuardMapping(void* data, std::size_t size, const std::string& file) {
  // A second sigaction would save OnSigbus as its own predecessor, and a foreign fault would then
  // call it without end.
  std::call_once(installed, Install);
  const std::string text = std::string(program_invocation_short_name) + ": " + file +
                           ": the memory image was cut short by another program while this one "
                           "used it; this program ends here. Mend or replace the file; the next "
                           "start puts the machine back from its recovery journal.\n";
  std::lock_guard<std::mutex> lock(guardedMutex);
  for (std::size_t slot = 0; slot < kMaxGuarded; ++slot) {
    Guarded& entry = guarded[slot];
    if (entry.start.load(std::memory_order_relaxed) != 0) continue;
    entry.size = size;
    entry.length = std::min(text.size(), kMessageRoom);
    std::memcpy(messages[slot].data(), text.data(), entry.length);
    // Stored last, with release order, so a handler that sees the start also sees the size, length
    // and text.
    entry.start.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return;
  }
}

void UnguardMapping(void* data) {
  std::lock_guard<std::mutex> lock(guardedMutex);
  for (Guarded& entry : guarded) {
    if (entry.start.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(data)) {
      entry.start.store(0, std::memory_order_release);
    }
  }
}

}  // namespace corvane
