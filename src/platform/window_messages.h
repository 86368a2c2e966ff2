// The few window-system calls through which the player driver finds a
// player's window and clicks its buttons: find a top-level window by class
// and title, walk child windows, send a message, hide a window, keep it on
// top. Handles are plain numbers; 0 means "no window".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trackwise::platform {

using WindowHandle = std::uint64_t;

class WindowMessages {
 public:
  // Relations for GetWindow.
  static constexpr int kNextWindow = 2;
  static constexpr int kFirstChild = 5;
  // Messages: left button down and up.
  static constexpr unsigned kButtonDown = 513;
  static constexpr unsigned kButtonUp = 514;

  virtual ~WindowMessages() = default;
  // The top-level window of that class (and title, when one is given), or 0.
  virtual WindowHandle FindWindow(const std::string& className, const std::optional<std::string>& title) = 0;
  // The window in `relation` to `window`, or 0.
  virtual WindowHandle GetWindow(WindowHandle window, int relation) = 0;
  // Delivers the message and returns when the window has handled it.
  virtual void SendMessage(WindowHandle window, unsigned message, std::uint64_t wParam, std::int64_t lParam) = 0;
  virtual void ShowWindow(WindowHandle window, int command) = 0;
  virtual void SetWindowPos(WindowHandle window, std::int64_t insertAfter, int x, int y, int cx, int cy,
                            unsigned flags) = 0;
};

// Linux has no windows of those players: nothing is ever found, and calls
// on handle 0 have no effect.
class NoWindowMessages : public WindowMessages {
 public:
  WindowHandle FindWindow(const std::string&, const std::optional<std::string>&) override { return 0; }
  WindowHandle GetWindow(WindowHandle, int) override { return 0; }
  void SendMessage(WindowHandle, unsigned, std::uint64_t, std::int64_t) override {}
  void ShowWindow(WindowHandle, int) override {}
  void SetWindowPos(WindowHandle, std::int64_t, int, int, int, int, unsigned) override {}
};

}  // namespace trackwise::platform
