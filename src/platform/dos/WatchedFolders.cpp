#include "platform/dos/WatchedFolders.h"

#include <sys/stat.h>

#include <utility>

namespace corvane {

void WatchedFolders::TakeNotices() {
  notices_.clear();
  if (!watcher_.Drain(notices_)) {
    DropAll();
    return;
  }
  for (const FolderNotice& notice : notices_) {
    auto found = byWatch_.find(notice.watch);
    // A notice of a watch already dropped.
    if (found == byWatch_.end()) continue;
    Folder& folder = *found->second;
    if (notice.kind == FolderNotice::Kind::Gone) {
      Drop(folder);
      continue;
    }
    if (notice.kind == FolderNotice::Kind::Entry && folder.listing) {
      folder.listing.reset();
      ++changes_;
    }
    folder.unwatchable.erase(notice.name);
    if (auto child = folder.children.find(notice.name); child != folder.children.end())
      Drop(*child->second);
  }
}

WatchedFolders::Folder* WatchedFolders::WatchRoot(const std::string& root) {
  if (auto found = folders_.find(root); found != folders_.end())
    return WithAttributes(&found->second);
  if (unwatchableRoots_.count(root) != 0) return nullptr;
  Folder* folder = nullptr;
  if (root.size() > 1 && root.front() == '/' && root.back() != '/') {
    auto top = folders_.find("/");
    folder = top != folders_.end() ? &top->second : Add(nullptr, "/", "/", false);
  }
  for (std::size_t start = 1; folder && start < root.size();) {
    std::size_t end = root.find('/', start);
    if (end == std::string::npos) end = root.size();
    const std::string name = root.substr(start, end - start);
    // Only a plain path names its folders as their records do.
    if (name.empty() || name == "." || name == "..") {
      folder = nullptr;
      break;
    }
    // The drive's own folder is looked into; those above it are only on the way.
    auto child = folder->children.find(name);
    folder = child != folder->children.end()
                 ? child->second
                 : Add(folder, name, root.substr(0, end), end == root.size());
    start = end + 1;
  }
  if (!folder) unwatchableRoots_.insert(root);
  return folder;
}

WatchedFolders::Folder* WatchedFolders::WatchChild(Folder& folder, const std::string& name) {
  if (auto child = folder.children.find(name); child != folder.children.end())
    return WithAttributes(child->second);
  return Add(&folder, name, folder.path == "/" ? "/" + name : folder.path + "/" + name, true);
}

WatchedFolders::Folder* WatchedFolders::Add(Folder* parent, const std::string& name,
                                            std::string path, bool attributes) {
  if (parent && parent->unwatchable.count(name) != 0) return nullptr;
  if (folders_.size() >= folderLimit_) MakeRoom(parent);
  // The folder above is watched already, so the entry cannot change between
  // this watch and its use unnoticed.
  int watch = watcher_.Add(path, attributes);
  // A watch another record holds is the same folder by another path, which
  // a notice not yet taken in will settle.
  if (watch < 0 || byWatch_.count(watch) != 0) {
    if (parent) parent->unwatchable.insert(name);
    return nullptr;
  }
  Folder& folder = folders_.try_emplace(path).first->second;
  folder.path = std::move(path);
  folder.watch = watch;
  folder.attributes = attributes;
  folder.parent = parent;
  folder.name = name;
  byWatch_[watch] = &folder;
  if (parent) parent->children[name] = &folder;
  return &folder;
}

WatchedFolders::Folder* WatchedFolders::WithAttributes(Folder* folder) {
  if (folder->attributes) return folder;
  int watch = watcher_.Add(folder->path, true);
  if (watch != folder->watch) {
    // The path reaches another folder now, which a notice not yet taken in
    // will settle.
    if (watch >= 0 && byWatch_.count(watch) == 0) watcher_.Remove(watch);
    return nullptr;
  }
  folder->attributes = true;
  return folder;
}

void WatchedFolders::MakeRoom(const Folder* keep) {
  for (auto& [path, folder] : folders_) {
    if (folder.children.empty() && &folder != keep) {
      Drop(folder);
      return;
    }
  }
}

FolderListing* WatchedFolders::Listing(Folder& folder) {
  if (!folder.listing) {
    FolderListing listing;
    struct ::stat info {};
    if (listing.Read(folder.path, info) != 0) return nullptr;
    listing.Index();
    ++listingsRead_;
    folder.listing = std::move(listing);
  }
  return &*folder.listing;
}

void WatchedFolders::Drop(Folder& folder) {
  while (!folder.children.empty()) Drop(*folder.children.begin()->second);
  ++changes_;
  watcher_.Remove(folder.watch);
  byWatch_.erase(folder.watch);
  if (folder.parent) folder.parent->children.erase(folder.name);
  folders_.erase(folders_.find(folder.path));
}

void WatchedFolders::DropAll() {
  for (const auto& [path, folder] : folders_) watcher_.Remove(folder.watch);
  folders_.clear();
  byWatch_.clear();
  ++changes_;
  unwatchableRoots_.clear();
}

}  // namespace corvane
