// Message boxes and file dialogs, as the program asks for them. The windows
// get a Qt implementation; tests get ScriptedDialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trackwise::platform {

inline constexpr const char* kAppTitle = "Trackwise";

enum class MsgButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MsgIcon { kNone, kExclamation, kInformation, kQuestion, kCritical };
enum class MsgAnswer { kOk, kCancel, kYes, kNo };

struct FileDialogOptions {
  std::string title;
  std::string fileName;    // initial name, or a pattern such as "*.mdb"
  // The folder the dialog opens in; without one, the folder of `fileName`
  // when that names one, else the working directory.
  std::string directory;
  std::string filter;      // classic form: "Name (*.X)|*.x|All Files (*.*)|*.*"
  std::string defaultExt;  // appended when the chosen name has none
  bool mustExist = false;  // the chosen file (and its directory) must exist
  int filterIndex = 0;     // the pair of `filter` chosen at first
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal message box; the title defaults to the application title.
  virtual MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons = MsgButtons::kOk,
                                MsgIcon icon = MsgIcon::kNone, const std::string& title = kAppTitle) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> OpenFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> SaveFile(const FileDialogOptions& options) = 0;
  // A line of text the user types (`label` says what for), or nothing when
  // the user cancelled. `suggestions`, when there are any, are offered to be
  // picked (the user may still type anything).
  virtual std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                             const std::string& initial,
                                             const std::vector<std::string>& suggestions) = 0;
  // An existing directory the user chooses, starting at `start`, or nothing
  // when the user cancelled.
  virtual std::optional<std::string> ChooseDirectory(const std::string& title, const std::string& start) = 0;
};

// Turns a classic filter ("Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*")
// into one entry per pair in the form file dialogs on Linux expect, with each
// pattern in both letter cases and "*.*" meaning every file:
// {"Trackwise Files (*.mdb *.MDB)", "All Files (*)"}.
std::vector<std::string> ConvertFileFilter(const std::string& classic);

}  // namespace trackwise::platform
