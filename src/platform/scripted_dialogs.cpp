/*
 * Answers dialog calls from scripted queues for tests. Each call first appends a Shown record,
 * then takes the front of its queue, so answers are used in the order the calls arrive. Open, save
 * and directory choices share the one file queue through NextFile; messages and text prompts each
 * have their own.
 */
#include "platform/scripted_dialogs.h"

namespace trackwise::platform {

MsgAnswer ScriptedDialogs::ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                       const std::string& title) {
  shown_.push_back({Shown::Kind::kMessage, text, title, buttons, icon, {}, {}});
  if (!messageAnswers_.empty()) {
    const MsgAnswer answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
  }
  // With no scripted answer, a Yes/No or Yes/No/Cancel box answers kYes and any other buttons
  // answer kOk.
  return buttons == MsgButtons::kYesNo || buttons == MsgButtons::kYesNoCancel ? MsgAnswer::kYes : MsgAnswer::kOk;
}

std::optional<std::string> ScriptedDialogs::NextFile(Shown::Kind kind, const FileDialogOptions& options) {
  // The title fills both the text and the title of the record; buttons and icon are fixed values,
  // since a file dialog has neither.
  shown_.push_back({kind, options.title, options.title, MsgButtons::kOk, MsgIcon::kNone, options, {}});
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::OpenFile(const FileDialogOptions& options) {
  return NextFile(Shown::Kind::kOpenFile, options);
}

std::optional<std::string> ScriptedDialogs::SaveFile(const FileDialogOptions& options) {
  return NextFile(Shown::Kind::kSaveFile, options);
}

std::optional<std::string> ScriptedDialogs::ChooseDirectory(const std::string& title, const std::string& start) {
  FileDialogOptions options;
  options.title = title;
  // The start directory travels in fileName, so a test reads it from the recorded options.
  options.fileName = start;
  return NextFile(Shown::Kind::kDirectory, options);
}

std::optional<std::string> ScriptedDialogs::AskText(const std::string& title, const std::string& label,
                                                    const std::string& initial,
                                                    const std::vector<std::string>& suggestions) {
  FileDialogOptions noFile;
  noFile.fileName = initial;
  shown_.push_back({Shown::Kind::kText, label, title, MsgButtons::kOkCancel, MsgIcon::kNone, noFile, suggestions});
  if (textAnswers_.empty()) return std::nullopt;
  auto answer = std::move(textAnswers_.front());
  textAnswers_.pop_front();
  return answer;
}

}  // namespace trackwise::platform
