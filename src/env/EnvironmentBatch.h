#pragma once
// Many variables set or removed in one block in turn (the entries of a .env
// file), each exactly as the block's own SetVariable and RemoveVariable would
// (results, bytes, order), in time linear in the texts and the block: the
// block is scanned once, and the batch keeps the offset of the closing empty
// string and of each name's string from one entry to the next.
//
// That holds only while nobody else writes the block, so a batch lives
// within one file operation, which holds the machine's memory lock, and is
// told to Forget what it knows whenever the operation lets others in (a box
// that waits for the user). A block that another program left damaged, or
// that holds a name twice, is edited by the block's own scanning operations
// instead.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "env/EnvironmentBlock.h"

namespace corvane {

class EnvironmentBatch {
 public:
  explicit EnvironmentBatch(EnvironmentBlock& block) : block_(block) {}

  uint16_t SetVariable(std::string& text);     // as EnvironmentBlock::SetVariable
  uint16_t RemoveVariable(std::string& name);  // as EnvironmentBlock::RemoveVariable
  // The block may have changed: the next entry scans it afresh.
  void Forget();

 private:
  // Scans the block once, unless it is known; false when the block's own
  // operations must do the work.
  bool Know();
  // Takes the string at offset (of length bytes, named by key) out of the
  // block, as the block's removal does.
  void RemoveAt(std::size_t offset, std::size_t length, const std::string& key);

  EnvironmentBlock& block_;
  bool known_ = false;
  bool plain_ = false;       // the block is whole and holds each name once
  std::size_t closing_ = 0;  // offset of the closing empty string
  // A string's name with its '=' to the string's offset.
  std::unordered_map<std::string, std::size_t> offsets_;
};

}  // namespace corvane
