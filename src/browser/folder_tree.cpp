/*
 * A Qt tree of categories, artists and albums that reads its children lazily. Each node stores its
 * folder key under kKeyRole and, under kFilledRole, whether its children have been read. nodes_
 * maps every key to its node; it prevents duplicate nodes and gives FindNode a fast path.
 * FillFolderTree adds the categories, and EnsureChildren reads a node's children when it is
 * expanded or when FindNode needs them. FindNode works out a missing node's parent key from the
 * catalogue and resolves that parent first. InsertTreeItem and RemoveNode keep nodes_ in step with
 * the nodes that exist. Dragging a node produces entry MIME data.
 */
#include "browser/folder_tree.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include "browser/entry_mime.h"
#include "browser/label_delegate.h"
#include "browser/list_icons.h"
#include "catalogue/folder_source.h"
#include "platform/qt_text.h"

namespace trackwise::browser {

using catalogue::FolderEntry;
using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::ForEachChildFolder;
using catalogue::HasArtistlessAlbums;

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;



}  // namespace

FolderTree::FolderTree(CatalogueSource catalogue, QWidget* parent)
    : QTreeWidget(parent), catalogue_(std::move(catalogue)) {
  setObjectName("tvTreeView");
  setAccessibleName("Category/Artist:");
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setIconSize(QSize(16, 16));
  setUniformRowHeights(true);
  // With no label check set, every edit is accepted.
  setItemDelegate(new CheckedLabelDelegate(this, [this](const QModelIndex& index, const QString& text) {
    QTreeWidgetItem* node = itemFromIndex(index);
    return !labelCheck_ || labelCheck_(node, text);
  }));
  connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::EnsureChildren);
  // An open node shows an open folder.
  connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) { node->setIcon(0, OpenFolderIcon()); });
  connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* node) { node->setIcon(0, FolderIcon()); });
  // Long names scroll sideways instead of being cut.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::string FolderTree::KeyOf(const QTreeWidgetItem* node) {
  // A null node gives an empty key, which RefOf parses as kNone.
  return node ? node->data(0, kKeyRole).toString().toStdString() : std::string();
}

FolderRef FolderTree::RefOf(const QTreeWidgetItem* node) {
  return catalogue::ParseFolderKey(KeyOf(node));
}

bool FolderTree::HasChildFolders(catalogue::Catalogue& catalogue, const FolderRef& ref) {
  // Albums without an artist are found only by reading the category's
  // tracks: their mere existence shows the indicator, and opening the node
  // settles it.
  if (ref.kind == FolderKind::kCategory) {
    return catalogue.rsArtistSorted().FindFirst({"CategoryID", ref.id}) || HasArtistlessAlbums(catalogue);
  }
  if (ref.kind == FolderKind::kArtist) return catalogue.rsAlbumSorted().FindFirst({"ArtistID", ref.id});
  return false;
}

QTreeWidgetItem* FolderTree::AddNode(QTreeWidgetItem* parent, const FolderRef& ref, const std::string& name,
                                     bool mayHaveChildren, bool attach) {
  const FolderKind kind = ref.kind;
  const QString key = Q(catalogue::FolderKey(ref));
  // A key that is already taken yields nullptr, and every caller skips that entry.
  if (nodes_.contains(key)) return nullptr;
  auto* node = new QTreeWidgetItem(QStringList{Q(name)});
  node->setData(0, kKeyRole, key);
  node->setIcon(0, FolderIcon());
  node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
  // Albums and childless nodes count as already filled, so expanding them reads nothing.
  node->setData(0, kFilledRole, kind == FolderKind::kAlbum || !mayHaveChildren);
  node->setChildIndicatorPolicy(mayHaveChildren ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  nodes_.insert(key, node);
  // Detached nodes are already registered in nodes_. The caller attaches them later in one batch.
  if (!attach) return node;
  if (parent) {
    parent->addChild(node);
  } else {
    addTopLevelItem(node);
  }
  return node;
}

void FolderTree::FillFolderTree() {
  setUpdatesEnabled(false);
  clear();
  // clear() deleted every item, so the hash must be emptied as well, or it would hold dangling
  // pointers.
  nodes_.clear();
  if (catalogue::Catalogue* catalogue = catalogue_()) {
    std::vector<FolderEntry> categories;
    ForEachChildFolder(*catalogue, FolderRef{}, [&](const FolderEntry& entry) { categories.push_back(entry); });
    QList<QTreeWidgetItem*> nodes;
    for (const FolderEntry& category : categories) {
      if (QTreeWidgetItem* node =
              AddNode(nullptr, category.ref, category.name, HasChildFolders(*catalogue, category.ref), false)) {
        nodes.append(node);
      }
    }
    addTopLevelItems(nodes);
  }
  setUpdatesEnabled(true);
}

void FolderTree::EnsureChildren(QTreeWidgetItem* node) {
  // The node is marked filled before reading, so it is never read twice, even when no catalogue is
  // open.
  if (!node || node->data(0, kFilledRole).toBool()) return;
  node->setData(0, kFilledRole, true);
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  catalogue::Catalogue* catalogue = catalogue_();
  if (!catalogue) return;
  const FolderRef ref = RefOf(node);
  std::vector<FolderEntry> children;
  ForEachChildFolder(*catalogue, ref, [&](const FolderEntry& entry) { children.push_back(entry); });
  // Nodes that arrived through InsertTreeItem before stay after the others.
  QList<QTreeWidgetItem*> nodes;
  for (const FolderEntry& child : children) {
    if (QTreeWidgetItem* added = AddNode(node, child.ref, child.name, HasChildFolders(*catalogue, child.ref), false)) {
      nodes.append(added);
    }
  }
  // takeChildren detaches nodes added earlier by InsertTreeItem. They are appended after the
  // catalogue's children and all are attached again together.
  nodes.append(node->takeChildren());
  node->addChildren(nodes);
}

QTreeWidgetItem* FolderTree::FindNode(const std::string& key) {
  if (QTreeWidgetItem* node = nodes_.value(Q(key))) return node;
  catalogue::Catalogue* catalogue = catalogue_();
  const FolderRef ref = catalogue::ParseFolderKey(key);
  // Every category is added when the tree is filled, so a category key that is not found has no
  // node.
  if (!catalogue || ref.kind == FolderKind::kCategory || ref.kind == FolderKind::kNone) return nullptr;
  // Find the parent's key from the catalogue and read the parent's children.
  std::string parentKey;
  if (ref.kind == FolderKind::kArtist) {
    if (!catalogue->rsArtist().FindFirst({"ArtistID", ref.id})) return nullptr;
    parentKey =
        catalogue::FolderKey(FolderKind::kCategory, catalogue::Identifier(catalogue->rsArtist().Field("CategoryID")));
  } else if (ref.category) {
    // An album without an artist, as a folder of one category.
    parentKey = catalogue::FolderKey(FolderKind::kCategory, *ref.category);
  } else {
    if (!catalogue->rsAlbum().FindFirst({"AlbumID", ref.id})) return nullptr;
    const catalogue::Value artistId = catalogue::Identifier(catalogue->rsAlbum().Field("ArtistID"));
    // Value(-1) in ArtistID marks an album without an artist.
    if (artistId == catalogue::Value(-1)) {
      // An album without an artist named alone (found by a search): its
      // folder under the first category that holds its tracks.
      catalogue::Recordset& tracks = catalogue->rsTrack();
      if (!tracks.FindFirst(catalogue::Criterion("ArtistID", -1).And("AlbumID", ref.id))) return nullptr;
      // The lookup recurses with the category-scoped key. For example, album 5 whose first
      // matching track is in category 2 resolves through its folder under category 2.
      return FindNode(catalogue::FolderKey(
          FolderRef{FolderKind::kAlbum, ref.id, catalogue::Identifier(tracks.Field("CategoryID"))}));
    }
    parentKey = catalogue::FolderKey(FolderKind::kArtist, artistId);
  }
  // The recursion climbs up to a category. On the way back, EnsureChildren fills each level, so
  // the wanted node now exists if the catalogue lists it.
  QTreeWidgetItem* parent = FindNode(parentKey);
  if (!parent) return nullptr;
  EnsureChildren(parent);
  return nodes_.value(Q(key));
}

std::vector<QTreeWidgetItem*> FolderTree::NodesOfAlbum(const catalogue::Value& albumId) const {
  std::vector<QTreeWidgetItem*> found;
  for (auto it = nodes_.cbegin(); it != nodes_.cend(); ++it) {
    // Every key is parsed, so both scoped and unscoped keys of the album match. The cost grows
    // with the number of nodes read so far.
    const FolderRef ref = catalogue::ParseFolderKey(it.key().toStdString());
    if (ref.kind == FolderKind::kAlbum && ref.id == albumId) found.push_back(it.value());
  }
  return found;
}

void FolderTree::InsertTreeItem(FolderKind kind, std::int64_t id, std::int64_t parentId, const std::string& name) {
  if (kind == FolderKind::kCategory) {
    // A category goes straight to the top level. It has no child indicator and counts as filled.
    AddNode(nullptr, {kind, id}, name, false, true);
    return;
  }
  // A key already in the tree (perhaps under a node not read yet) stays as it is.
  if (FindNode(catalogue::FolderKey(kind, id))) return;
  const FolderKind parentKind = kind == FolderKind::kArtist ? FolderKind::kCategory : FolderKind::kArtist;
  QTreeWidgetItem* parent = FindNode(catalogue::FolderKey(parentKind, parentId));
  if (!parent) return;
  // The parent's catalogue children are read first; the new node is then added after them.
  EnsureChildren(parent);
  AddNode(parent, {kind, id}, name, false, true);
}

void FolderTree::Forget(QTreeWidgetItem* node) {
  // Every key in the subtree leaves nodes_ before the node is deleted, so the hash never points at
  // freed items.
  nodes_.remove(node->data(0, kKeyRole).toString());
  for (int i = 0; i < node->childCount(); ++i) Forget(node->child(i));
}

void FolderTree::RemoveNode(QTreeWidgetItem* node) {
  if (!node) return;
  Forget(node);
  delete node;
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
  emit clicked();
  QTreeWidget::mousePressEvent(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  // Delete and Insert become keyCommand signals, except while a label is being edited, where they
  // reach the editor.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Insert) && state() != EditingState) {
    emit keyCommand(event->key());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

QStringList FolderTree::mimeTypes() const { return {kEntriesMimeType, kEntryDetailsMimeType}; }

QMimeData* FolderTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  std::vector<catalogue::ListEntry> entries;
  for (const QTreeWidgetItem* item : items) {
    const FolderRef ref = RefOf(item);
    // The category scope is kept, so a dropped artistless album still names its category.
    entries.push_back({catalogue::TableOf(ref.kind), ref.id, item->text(0).toStdString(), {}, ref.category});
  }
  return EntriesMime(entries);
}

// Only the current node is dragged, always as a copy, whatever actions are offered.
void FolderTree::startDrag(Qt::DropActions) {
  QTreeWidgetItem* node = currentItem();
  if (!node) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeData({node}));
  drag->setPixmap(FolderIcon().pixmap(32, 32));
  drag->exec(Qt::CopyAction);
}

}  // namespace trackwise::browser
