// Message boxes and file dialogs shown with Qt widgets.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs.h"

namespace trackwise::platform {

// Declares the Qt implementation of the Dialogs interface. Message boxes, open and save file
// dialogs, text prompts and directory choices all answer through the same virtual calls as any
// other Dialogs. Open and save share one private RunFileDialog path, picked by its `save` flag.
class QtDialogs : public Dialogs {
 public:
  // Boxes and dialogs are modal over `parent` (application-modal without one).
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                        const std::string& title) override;
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> AskText(const std::string& title, const std::string& label, const std::string& initial,
                                     const std::vector<std::string>& suggestions) override;
  std::optional<std::string> ChooseDirectory(const std::string& title, const std::string& start) override;

 private:
  std::optional<std::string> RunFileDialog(const FileDialogOptions& options, bool save);
  QWidget* Owner() const;

  // QPointer becomes null when the widget it watches is destroyed, so a parent that has gone away
  // is not used; setParent can replace it later.
  QPointer<QWidget> parent_;
};

}  // namespace trackwise::platform
