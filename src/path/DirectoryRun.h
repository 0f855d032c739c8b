#pragma once
// One directory operation applied to many texts in turn (the lines of a path
// list file, the pieces of one argument), with the messages and the list of
// as many separate calls, in time linear in the texts and the list: adds
// keep the list's end at hand, and removals find their directories through
// an index of the list's texts and take the removed nodes out in one walk
// (before a wildcard text looks at the list, and at the end of the run).
// Nothing else may change the list while a run is alive.

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "path/PathEngine.h"

namespace corvane {

class DirectoryRun {
 public:
  DirectoryRun(PathEngine& engine, DirectoryOperation op) : engine_(engine), op_(op) {}
  ~DirectoryRun() { Sweep(); }
  DirectoryRun(const DirectoryRun&) = delete;
  DirectoryRun& operator=(const DirectoryRun&) = delete;

  // As ApplyDirectoryOperation (op, text).
  void Apply(std::string_view text);

 private:
  void Add(std::string_view text);
  void Remove(std::string_view text);
  // Indexes the list's texts; false when memory ran out.
  bool BuildIndex();
  // Takes the removed nodes out of the list. Never throws.
  void Sweep() noexcept;

  using Index = std::unordered_map<std::string_view, std::vector<DirNode*>>;

  PathEngine& engine_;
  DirectoryOperation op_;
  std::unique_ptr<DirNode>* tail_ = nullptr;  // the list's last link, once known
  // Text to its nodes still in the list, in list order; built at the first
  // exact removal. A text's entry goes when its nodes are removed.
  bool walkedOnce_ = false;  // an exact removal walked the list already
  std::unique_ptr<Index> index_;
  std::vector<const DirNode*> removed_;  // still linked until Sweep
};

}  // namespace corvane
