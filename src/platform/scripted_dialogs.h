// Dialogs answered from a script, for tests: every box and file dialog shown
// is recorded, and answers are taken in order from the queues. A message box
// without a scripted answer gets its first button; a file dialog without one
// is cancelled.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace trackwise::platform {

class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    enum class Kind { kMessage, kOpenFile, kSaveFile, kText, kDirectory } kind;
    std::string text;  // message text, or the file dialog's title
    std::string title;
    MsgButtons buttons = MsgButtons::kOk;
    MsgIcon icon = MsgIcon::kNone;
    FileDialogOptions options;
    std::vector<std::string> suggestions;  // of a text prompt
  };

  void AnswerMessage(MsgAnswer answer) { messageAnswers_.push_back(answer); }
  // A path to choose (a file, or a directory), or nothing to cancel.
  void AnswerFile(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
  // The text typed into the next prompt, or nothing to cancel it.
  void AnswerText(std::optional<std::string> text) { textAnswers_.push_back(std::move(text)); }

  const std::vector<Shown>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

  MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                        const std::string& title) override;
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  // Recorded with the label as its text, the suggestions kept.
  std::optional<std::string> AskText(const std::string& title, const std::string& label, const std::string& initial,
                                     const std::vector<std::string>& suggestions) override;
  // Answered from the file answers; recorded with the start as its file name.
  std::optional<std::string> ChooseDirectory(const std::string& title, const std::string& start) override;

 private:
  std::optional<std::string> NextFile(Shown::Kind kind, const FileDialogOptions& options);

  std::deque<MsgAnswer> messageAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<std::optional<std::string>> textAnswers_;
  std::vector<Shown> shown_;
};

}  // namespace trackwise::platform
