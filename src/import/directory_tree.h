// The directory list of the import dialog: one volume's directories, each
// read when it is first opened, kept by their exact bytes so that names that
// are not valid UTF-8 can be chosen and imported. Hidden directories (names
// starting with '.') are not listed.
#pragma once

#include <QTreeWidget>
#include <optional>
#include <string>

namespace trackwise::import {

class DirectoryTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit DirectoryTree(QWidget* parent = nullptr);

  // Shows the volume whose root directory is `root`, with nothing chosen.
  void SetRoot(const std::string& root);
  // Chooses `path` (a directory on the volume), opening the directories
  // above it and scrolling it into view. When it cannot be reached, the
  // nearest directory above it is chosen and false returned.
  bool SetCurrentPath(const std::string& path);
  // The chosen directory, as bytes; nothing when none is chosen.
  std::optional<std::string> CurrentPath() const;

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& path, const std::string& name);
  // Reads the directory of `item` once and adds its subdirectories.
  void Fill(QTreeWidgetItem* item);
  static std::string PathOf(const QTreeWidgetItem* item);
};

}  // namespace trackwise::import
