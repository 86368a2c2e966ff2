// The main tool bar's buttons by key, and its arrangement as one stored
// text: the keys in order, "|" for a separator, joined by commas.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trackwise::browser {

struct ToolbarButton {
  std::string_view key;
  std::string_view tip;          // tool tip
  std::string_view description;  // longer text, shown in the customize dialog
};

// Every button the tool bar knows, in its default order.
std::span<const ToolbarButton> ToolbarButtons();
const ToolbarButton* FindToolbarButton(std::string_view key);

inline constexpr std::string_view kToolbarSeparator = "|";

std::vector<std::string> DefaultToolbarArrangement();
// Known keys and separators from a stored text, in order, each key once;
// the default arrangement when the text names no known button.
std::vector<std::string> ParseToolbarArrangement(const std::string& text);
std::string FormatToolbarArrangement(const std::vector<std::string>& keys);

}  // namespace trackwise::browser
