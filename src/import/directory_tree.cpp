/*
 * A lazily filled tree of directories under one root: each item stores its full path as raw bytes
 * and gets its children only when first expanded, showing an expander until then. SetRoot must
 * come first. SetCurrentPath walks down from that root item, filling each level on the way, and
 * CurrentPath reads the selected item's path back.
 */
#include "import/directory_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QHeaderView>
#include <algorithm>
#include <memory>
#include <vector>

namespace trackwise::import {

namespace {

// Item data roles: the path as a QByteArray, so names that are not valid UTF-8 keep their bytes,
// and a flag set once an item's children have been read.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;

// The visible subdirectories of `path` in name order (links to directories
// included); nothing when it cannot be read.
std::vector<std::string> Subdirectories(const std::string& path) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(path.c_str()), ::closedir);
  if (!handle) return names;
  const std::string prefix = path.back() == '/' ? path : path + "/";
  while (const dirent* entry = ::readdir(handle.get())) {
    // Skips every name that starts with a dot, which covers "." and ".." as well as hidden
    // entries.
    if (entry->d_name[0] == '.') continue;
    bool directory = entry->d_type == DT_DIR;
    // Links, and entries whose type the file system does not report, are resolved with stat, which
    // follows links; a broken link fails stat and is left out.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      directory = ::stat((prefix + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (directory) names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

DirectoryTree::DirectoryTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemExpanded, this, &DirectoryTree::Fill);
}

std::string DirectoryTree::PathOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPathRole).toByteArray().toStdString() : std::string();
}

QTreeWidgetItem* DirectoryTree::AddItem(QTreeWidgetItem* parent, const std::string& path, const std::string& name) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  // Names that are not valid UTF-8 show with replacement marks; the item
  // keeps the exact bytes.
  item->setText(0, QFile::decodeName(QByteArray::fromStdString(name)));
  item->setData(0, kPathRole, QByteArray::fromStdString(path));
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void DirectoryTree::SetRoot(const std::string& root) {
  clear();
  QTreeWidgetItem* top = AddItem(nullptr, root, root);
  Fill(top);
  top->setExpanded(true);
}

void DirectoryTree::Fill(QTreeWidgetItem* item) {
  // The filled flag makes any later call for the same item do nothing, so children are never added
  // twice.
  if (!item || item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const std::string path = PathOf(item);
  for (const std::string& name : Subdirectories(path)) AddItem(item, Join(path, name), name);
  // Until it is filled, an item shows an expander even without children, so it can be opened;
  // afterwards an empty directory loses it.
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool DirectoryTree::SetCurrentPath(const std::string& path) {
  QTreeWidgetItem* item = topLevelItem(0);
  if (!item) return false;
  const std::string root = PathOf(item);
  std::string rest;
  // A root of "/music/" with a path of "/music" also counts as the root. Otherwise the path must
  // start with the root plus "/"; e.g. "/music/a/b" leaves a rest of "a/b".
  if (path == root || path + "/" == root) {
    rest.clear();
  } else if (path.rfind(Join(root, ""), 0) == 0) {
    rest = path.substr(Join(root, "").size());
  } else {
    return false;
  }
  bool reached = true;
  std::string::size_type start = 0;
  while (start < rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string name = rest.substr(start, end - start);
    start = end + 1;
    // Empty pieces from doubled or trailing slashes are skipped.
    if (name.empty()) continue;
    Fill(item);
    QTreeWidgetItem* next = nullptr;
    const std::string wanted = Join(PathOf(item), name);
    for (int i = 0; i < item->childCount() && !next; ++i) {
      if (PathOf(item->child(i)) == wanted) next = item->child(i);
    }
    // A missing directory stops the walk: the deepest item reached is still selected, and false is
    // returned.
    if (!next) {
      reached = false;
      break;
    }
    item->setExpanded(true);
    item = next;
  }
  setCurrentItem(item);
  scrollToItem(item, QAbstractItemView::PositionAtCenter);
  return reached;
}

std::optional<std::string> DirectoryTree::CurrentPath() const {
  const QTreeWidgetItem* item = currentItem();
  if (!item) return std::nullopt;
  return PathOf(item);
}

}  // namespace trackwise::import
