// The folder tree control "Category/Artist:": categories, their artists and
// the artists' albums, each node keyed by its folder key. Categories are
// added when the tree is filled; the children of a node are read from the
// catalogue when they are first needed (the node is expanded, or a key below
// it is looked up), so a tree of any size fills at once.
#pragma once

#include <QHash>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "browser/entry_mime.h"
#include "catalogue/catalogue.h"
#include "catalogue/folder.h"

namespace trackwise::browser {

class FolderTree : public QTreeWidget {
  Q_OBJECT
 public:
  using CatalogueSource = std::function<catalogue::Catalogue*()>;
  // Asked when a label edit ends; returns whether the new text is taken.
  using LabelCheck = std::function<bool(QTreeWidgetItem* node, const QString& text)>;

  FolderTree(CatalogueSource catalogue, QWidget* parent = nullptr);

  void setLabelCheck(LabelCheck check) { labelCheck_ = std::move(check); }

  // Clears the tree and adds every category in name order.
  void FillFolderTree();
  // Adds one node under its parent at once: kind 0 category, 1 artist (the
  // parent is a category), 2 album (the parent is an artist). Nothing happens
  // when the parent is missing or the key is already present.
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId, const std::string& name);
  // The node with this key, reading parents' children as needed; nullptr
  // when no such node exists (or its parent is missing).
  QTreeWidgetItem* FindNode(const std::string& key);
  // Reads the node's children from the catalogue if not done yet.
  void EnsureChildren(QTreeWidgetItem* node);

  // The nodes already in the tree that stand for the album `albumId`: one
  // per category for an album without an artist.
  std::vector<QTreeWidgetItem*> NodesOfAlbum(const catalogue::Value& albumId) const;

  static std::string KeyOf(const QTreeWidgetItem* node);
  static catalogue::FolderRef RefOf(const QTreeWidgetItem* node);
  // Removes a node with everything below it.
  void RemoveNode(QTreeWidgetItem* node);

 signals:
  void clicked();
  void keyCommand(int key);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void startDrag(Qt::DropActions actions) override;

 private:
  // A new node for the key, unless the key is taken; attached under `parent`
  // (at the top without one) only when `attach` is set.
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const catalogue::FolderRef& ref, const std::string& name,
                           bool mayHaveChildren, bool attach);
  bool HasChildFolders(catalogue::Catalogue& catalogue, const catalogue::FolderRef& ref);
  void Forget(QTreeWidgetItem* node);

  CatalogueSource catalogue_;
  LabelCheck labelCheck_;
  QHash<QString, QTreeWidgetItem*> nodes_;
};


}  // namespace trackwise::browser
