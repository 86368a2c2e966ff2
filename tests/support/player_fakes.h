// Recording fakes of the player's platform pieces: window messages, process
// starts and the remote control.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/process_starter.h"
#include "platform/remote_control.h"
#include "platform/window_messages.h"

namespace trackwise::test {

using platform::WindowHandle;

// Records every window call; windows are found from a table.
class RecordingWindows : public platform::WindowMessages {
 public:
  // One SendMessage call as recorded. The defaulted == lets a test compare whole call lists with
  // EXPECT_EQ.
  struct Sent {
    WindowHandle window;
    unsigned message;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool operator==(const Sent&) const = default;
  };
  WindowHandle FindWindow(const std::string& className, const std::optional<std::string>& title) override {
    finds.push_back(className + "|" + title.value_or("<none>"));
    if (className == "Windows Layer III Player" && title == "WinPlay3") return 100;
    if (className == "WinAMP666" && !title) return 200;
    return 0;
  }
  WindowHandle GetWindow(WindowHandle window, int relation) override {
    // WinPlay3's children are 101 to 105, in order.
    if (window == 100 && relation == kFirstChild) return 101;
    // Walking from 101 with kNextWindow gives 102, 103, 104 and 105, then 0, so there are five
    // children. Any other relation also gives 0.
    if (window >= 101 && window < 105 && relation == kNextWindow) return window + 1;
    return 0;
  }
  void SendMessage(WindowHandle window, unsigned message, std::uint64_t wParam, std::int64_t lParam) override {
    sent.push_back({window, message, wParam, lParam});
  }
  void ShowWindow(WindowHandle window, int command) override { shown.push_back({window, command}); }
  void SetWindowPos(WindowHandle window, std::int64_t insertAfter, int x, int y, int cx, int cy,
                    unsigned flags) override {
    // Position and size must sum to zero, so a call with positive coordinates or size fails the
    // test; only the handle, insert-after value and flags are kept.
    EXPECT_EQ(x + y + cx + cy, 0);
    placed.push_back({window, insertAfter, flags});
  }

  std::vector<std::string> finds;
  std::vector<Sent> sent;
  std::vector<std::pair<WindowHandle, int>> shown;
  std::vector<std::tuple<WindowHandle, std::int64_t, unsigned>> placed;
};

class FakeStarter : public platform::ProcessStarter {
 public:
  // Every start succeeds with process id 4242 and clears any earlier end, so Poll reports the new
  // process as running until Signal ends it.
  Result<pid_t> Start(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errorFile = {}) override {
    starts.push_back({program, args});
    errorFiles.push_back(errorFile);
    ended.reset();
    return pid_t{4242};
  }
  // Recorded even when adoptable is false; the end is cleared either way.
  bool Adopt(pid_t pid, const std::string& identity) override {
    adopted.push_back({pid, identity});
    ended.reset();
    return adoptable;
  }
  std::optional<Ended> Poll(pid_t) override { return ended; }
  // With endOnSignal set, any signal ends the process at once: the next Poll returns an Ended
  // built from true and the signal, and Identity then gives nothing.
  bool Signal(pid_t pid, int signal) override {
    signalsSent.push_back({pid, signal});
    if (endOnSignal) ended = Ended{true, signal};
    return true;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> starts;
  std::vector<std::string> errorFiles;
  std::vector<std::pair<pid_t, std::string>> adopted;
  // Gives a text built from the pid while the process runs, so identities can be compared; after
  // an end there is none.
  std::optional<std::string> Identity(pid_t pid) override {
    if (ended) return std::nullopt;
    return "identity of " + std::to_string(pid);
  }
  bool adoptable = true;
  std::optional<Ended> ended;
  std::vector<std::pair<pid_t, int>> signalsSent;
  bool endOnSignal = true;
};

// Records what the driver tells the remote control; `found` and the
// listener stand in for the bus.
class FakeRemote : public platform::RemoteControl {
 public:
  // Kept so a test can call the listener itself, as the bus would.
  void SetListener(Listener l) override { listener = std::move(l); }
  // Pids accumulate, but files holds only the latest call's list.
  void Started(pid_t pid, const std::vector<std::string>& ourFiles) override {
    started.push_back(pid);
    files = ourFiles;
  }
  void Ended(bool cleanly) override { ended.push_back(cleanly); }
  void Send(platform::RemoteCommand command) override { sent.push_back(command); }
  bool Found() const override { return found; }

  Listener listener;
  std::vector<pid_t> started;
  std::vector<std::string> files;
  std::vector<bool> ended;
  std::vector<platform::RemoteCommand> sent;
  bool found = false;
};

}  // namespace trackwise::test
