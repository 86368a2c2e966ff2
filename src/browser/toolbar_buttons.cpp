/*
 * Keeps the tool bar's known buttons in one fixed table, looked up by key. Arrangements are kept
 * as comma-joined key texts: ParseToolbarArrangement reads one back, keeping only known keys and
 * separators. FormatToolbarArrangement writes the list out again. A stored text that names no
 * known button falls back to the default order.
 */
#include "browser/toolbar_buttons.h"

#include <algorithm>

namespace trackwise::browser {

namespace {

// The table order is what ToolbarButtons returns. Each key appears once, so FindToolbarButton's
// first match is the only one. "Find" is here but not in the default arrangement.
const ToolbarButton kButtons[] = {
    {"Open", "Open new database", "Open new database"},
    {"Compact", "Compact database", "Compact database"},
    {"Import", "Import data from drive", "Import data from drive"},
    {"Insert", "Insert new folder", "Insert new folder"},
    {"Delete", "Delete current item", "Delete current item"},
    {"Options", "Options", "Options"},
    {"Find", "Find", "Find categories, artists, albums and tracks by their names"},
    {"Go", "Start MP3 Player", "Start MP3 Player"},
    {"Playlist", "Show playlist window", "Show playlist window"},
    {"Alarm", "Set alarm timer", "Sets the timer of the alarm"},
    {"Info", "Info", "Info"},
    {"About", "About this program", "About this program"},
    {"Stop", "Stop MP3 Player", "Stop MP3 Player"},
    {"Play", "Start MP3 Player", "Start MP3 Player"},
    {"Pause", "Pause MP3 Player", "Pause MP3 Player"},
    {"Prev", "Previous Track", "Previous Song"},
    {"Next", "Next Track", "Next Song"},
};

}  // namespace

std::span<const ToolbarButton> ToolbarButtons() { return kButtons; }

// A linear search of the table. An unknown key, including the separator "|", gives nullptr.
const ToolbarButton* FindToolbarButton(std::string_view key) {
  for (const ToolbarButton& button : kButtons) {
    if (button.key == key) return &button;
  }
  return nullptr;
}

std::vector<std::string> DefaultToolbarArrangement() {
  return {"Open", "Compact", "Import", "|", "Insert", "Delete", "Options", "|", "Go",
          "Playlist", "Alarm", "Info", "About", "|", "Stop", "Play", "Pause", "Prev", "Next"};
}

std::vector<std::string> ParseToolbarArrangement(const std::string& text) {
  std::vector<std::string> keys;
  bool anyButton = false;
  std::string::size_type start = 0;
  // The test is "<=" so that the piece after the last comma is read too. For example, "Open,,Go"
  // yields "Open", "" and "Go", and an empty text yields one empty piece.
  while (start <= text.size()) {
    auto end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string key = text.substr(start, end - start);
    // A piece of spaces only becomes empty here. An empty piece matches neither a separator nor a
    // button, so it is dropped.
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    // Separators are kept every time, even leading or repeated ones. Buttons are kept only at
    // their first appearance.
    if (key == kToolbarSeparator) {
      keys.push_back(key);
    } else if (FindToolbarButton(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(key);
      anyButton = true;
    }
    start = end + 1;
  }
  // Separators alone do not count: "|,Bogus" gives the default arrangement.
  return anyButton ? keys : DefaultToolbarArrangement();
}

std::string FormatToolbarArrangement(const std::vector<std::string>& keys) {
  std::string text;
  // A comma goes only between keys; an empty list gives an empty text.
  for (const std::string& key : keys) text += (text.empty() ? "" : ",") + key;
  return text;
}

}  // namespace trackwise::browser
