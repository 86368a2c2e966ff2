/*
 * Qt forms of the program's message boxes, file and directory choosers and text prompts. Each
 * dialog runs modally with exec and is parented by Owner, which picks a window in view so the
 * dialog is actually shown. Text goes in through Q. Chosen file names come back as local file-name
 * bytes via QFile::encodeName, and a cancelled chooser or prompt yields std::nullopt.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/qt_text.h"

namespace trackwise::platform {

namespace {

// A null window simply counts as not in view.
bool InView(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

}  // namespace

QWidget* QtDialogs::Owner() const {
  // The window the user works in (the playlist window while the main window
  // is minimised): a dialog owned by a minimised window is not shown by
  // window managers.
  QWidget* active = QApplication::activeWindow();
  if (InView(active)) return active;
  if (InView(parent_)) return parent_;
  // Last resort: any visible top-level window except menus, which are top-level widgets too.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (InView(window) && !window->inherits("QMenu")) return window;
  }
  // With no window in view, the dialog is shown without a parent.
  return nullptr;
}

MsgAnswer QtDialogs::ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                 const std::string& title) {
  QMessageBox box(Owner());
  box.setWindowTitle(Q(title));
  box.setText(Q(text));
  switch (icon) {
    case MsgIcon::kNone: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::kExclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::kInformation: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::kCritical: box.setIcon(QMessageBox::Critical); break;
  }
  switch (buttons) {
    case MsgButtons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::kOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  box.setAccessibleName(Q(title));
  // exec returns the standard button that was pressed.
  switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::kYes;
    case QMessageBox::No: return MsgAnswer::kNo;
    case QMessageBox::Cancel: return MsgAnswer::kCancel;
    default:
      // Ok lands here too and gives kOk for kOk and kOkCancel. For the Yes/No sets, any other
      // result falls to No or Cancel.
      return buttons == MsgButtons::kYesNo        ? MsgAnswer::kNo
             : buttons == MsgButtons::kYesNoCancel ? MsgAnswer::kCancel
                                                   : MsgAnswer::kOk;
  }
}

std::optional<std::string> QtDialogs::RunFileDialog(const FileDialogOptions& options, bool save) {
  QFileDialog dialog(Owner(), Q(options.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // With mustExist only an existing file is accepted; otherwise any name may be typed, as a save
  // needs.
  dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QStringList filters;
  for (const std::string& filter : ConvertFileFilter(options.filter)) filters << Q(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex is zero-based into the converted list. A value of 0 or one out of range leaves
    // Qt's default, the first filter.
    if (options.filterIndex > 0 && options.filterIndex < filters.size()) {
      dialog.selectNameFilter(filters[options.filterIndex]);
    }
  }
  // Lowercased before use: with a default extension of "TXT", a typed "list" comes back as
  // "list.txt".
  if (!options.defaultExt.empty()) dialog.setDefaultSuffix(Q(options.defaultExt).toLower());
  // Always a folder of the program's choosing, never the one a file dialog
  // happened to use last (after choosing a player, /usr/bin).
  const QFileInfo initial(Q(options.fileName.empty() ? std::string(".") : options.fileName));
  // An explicit directory wins. Otherwise the folder of fileName is used, resolved against the
  // current directory when relative; an empty fileName becomes "." and gives the current
  // directory.
  dialog.setDirectory(!options.directory.empty() ? Q(options.directory) : initial.absolutePath());
  // Only the name part is preselected, since the folder is already set.
  if (!options.fileName.empty()) dialog.selectFile(initial.fileName());
  // A cancel, or an accept with no file selected, gives nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // encodeName turns the chosen name back into the bytes the file system uses.
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

std::optional<std::string> QtDialogs::OpenFile(const FileDialogOptions& options) {
  return RunFileDialog(options, false);
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogOptions& options) {
  return RunFileDialog(options, true);
}

std::optional<std::string> QtDialogs::AskText(const std::string& title, const std::string& label,
                                              const std::string& initial, const std::vector<std::string>& suggestions) {
  bool accepted = false;
  QString text;
  if (suggestions.empty()) {
    // getText sets accepted to false on Cancel, and the text is then ignored.
    text = QInputDialog::getText(Owner(), Q(title), Q(label), QLineEdit::Normal, Q(initial), &accepted);
  } else {
    // An editable list: pick a suggestion or type anything.
    QStringList items;
    // The initial text is listed first so that item 0, the preselected one, is it. With no initial
    // text the first suggestion is preselected.
    if (!initial.empty()) items << Q(initial);
    for (const std::string& suggestion : suggestions) items << Q(suggestion);
    // The true argument makes the list editable, so typed text that matches no item is returned
    // too.
    text = QInputDialog::getItem(Owner(), Q(title), Q(label), items, 0, true, &accepted);
  }
  if (!accepted) return std::nullopt;
  // Returned as UTF-8, unlike the choosers, which return local file-name bytes.
  return text.toStdString();
}

std::optional<std::string> QtDialogs::ChooseDirectory(const std::string& title, const std::string& start) {
  QFileDialog dialog(Owner(), Q(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // An empty start opens the current directory.
  dialog.setDirectory(Q(start.empty() ? std::string(".") : start));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Encoded like the file choosers' result, as local file-name bytes.
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

}  // namespace trackwise::platform
