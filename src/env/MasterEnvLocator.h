#pragma once
// Finds, once at start-up, the DOS master environment: the environment block
// of the first command shell in conventional memory. It walks the chain of
// memory control blocks through selectors whose base it moves from block to
// block, takes the first environment block of a loaded program that is large
// enough for Windows' own environment, and on the same walk finds WIN386's
// PSP. Nothing is written to guest memory here.
//
// Bounds for a damaged image: the first MCB is looked for in the first
// megabyte only; the walk ends at a block that reaches past it or whose
// signature is neither 'M' nor 'Z'; a read that fails (a selector
// whose limit or base runs past memory) ends the locate the same way. Each
// of these fails the locate with the usual failure box, even when a block
// had been accepted before. A chain that ends with its 'Z' block without
// WIN386's PSP leaves win386EnvWord unset; the locate still succeeds when a
// master block was found, and the switch then leaves WIN386 alone.

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

class Alerts;
class Kernel;

constexpr std::string_view kThhookMissingText = "Can't find THHook";
constexpr std::string_view kThhookMissingCaption = "THHook";
constexpr std::string_view kSelectorErrorText = "ERROR";
constexpr std::string_view kSelectorErrorCaption = "ERROR";
constexpr std::string_view kLocateFailedText =
    "Problems locating Master Environment\r\n"
    "Please report this to your Corvane support contact.";
constexpr std::string_view kLocateFailedCaption = "Corvane";

// The limit given to the walk's selectors.
constexpr uint32_t kWalkSelectorLimit = 0x10000;
// The smallest block accepted as the master block, in bytes.
constexpr int16_t kMinMasterCapacity = 160;

struct FarAddress {
  uint16_t selector = 0;
  uint16_t offset = 0;
};

struct MasterEnvLocation {
  uint16_t topPdb = 0;                      // Windows' top PDB, from THHOOK
  uint16_t windowsEnvSelector = 0;          // the top PDB's word 2Ch as found
  int16_t windowsEnvLength = 0;             // offset of the end marker of Windows' environment
  uint16_t masterSegment = 0;               // real-mode paragraph of the master block
  uint16_t masterSelector = 0;              // base masterSegment * 16, limit 10000h
  int16_t capacity = 0;                     // MCB size * 16, in 16 bits
  std::optional<FarAddress> win386EnvWord;  // WIN386's PSP word 2Ch, via the walk selector
  uint16_t win386SavedEnv = 0;              // that word's value when found
  bool found = false;                       // a master block was accepted
};

// Whether an environment of windowsEnvLength fits a block of capacity bytes:
// floor(length / 16) + 1 < floor(capacity / 16), signed and truncating.
bool WindowsEnvironmentFits(int16_t windowsEnvLength, int16_t capacity);

// Fills location; 0 when a master block was found, 1 otherwise (after the
// failure box).
uint16_t LocateMasterEnvironment(Kernel& kernel, Alerts& alerts, MasterEnvLocation& location);

}  // namespace corvane
