#pragma once
// DOS paths resolved through watched folders alone (WatchedFolders.h), kept
// while nothing watched has changed since: a lookup of one of them then
// costs a look-up here, where a walk through the folders would touch every
// listing on the way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class ResolutionMemo {
 public:
  // Paths kept at most.
  static constexpr std::size_t kPathLimit = 4096;

  // The host path of the last component's entry, to be taken as it is
  // now, or of the name its folder's listing lacks.
  struct Resolution {
    std::string path;
    std::string hostName;
    bool missing = false;
  };

  // What components below root resolved to while the watched folders were
  // as they are now (changes counts their changes), or none.
  const Resolution* Find(const std::string& root, const std::vector<std::string>& components,
                         uint64_t changes);
  // Keeps what the components last asked resolved to.
  void Keep(uint64_t changes, Resolution resolution);

 private:
  uint64_t changes_ = 0;
  std::unordered_map<std::string, Resolution> resolutions_;
  std::string key_;  // of the components last asked
};

}  // namespace corvane
