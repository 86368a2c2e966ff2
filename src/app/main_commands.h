// The main window's commands: one QAction each (caption, shortcut, and for
// a command with a tool bar button its key, picture and tips), made from one
// table and put into the window's menus. The tool bar shows the same
// actions, so a button and its menu item share their state. A new command
// is one row here, calling its subsystem, and a member of frmMain for its
// action (and a row in toolbar_buttons.cpp when it has a button).
#pragma once

#include <QStyle>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace trackwise::browser {
class EditCommands;
class FindBar;
class Manual;
}  // namespace trackwise::browser
namespace trackwise::catalogue {
class FileCommands;
}
namespace trackwise::player {
class PlayerCommands;
}

namespace trackwise::app {

class frmMain;

class MainCommands {
 public:
  // What the commands run.
  struct Parts {
    catalogue::FileCommands& files;
    browser::EditCommands& edit;
    browser::FindBar& find;
    player::PlayerCommands& player;
    browser::Manual& manual;
  };

  // Makes the window's menus and their actions (the window's mnuX members).
  MainCommands(frmMain& window, const Parts& parts);

  // The action of the tool bar button `key`; nullptr for no such button.
  QAction* ToolbarAction(std::string_view key) const;

 private:
  // A menu command; `key` names its tool bar button, if it has one.
  struct Command {
    QAction* frmMain::*action;  // nullptr: a separator
    const char* name;
    const char* caption;
    const char* shortcut;
    std::function<void()> run;
    std::string_view key = {};
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  };
  QMenu* AddMenu(const char* name, const char* caption, const std::vector<Command>& commands);
  // Makes `action` checkable, acting on its check however it changes: a
  // click, its tool bar button, or the accessibility bus's Toggle, which
  // changes the check without a trigger.
  void ActOnCheck(QAction* action, std::function<void(bool)> act);

  frmMain& window_;
  std::vector<std::pair<std::string_view, QAction*>> toolbarActions_;
};

}  // namespace trackwise::app
