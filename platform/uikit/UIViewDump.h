#pragma once

#include <string>

class UIView;

// The view tree as JSON, what hosts and end-to-end tests read instead of
// pixels. One object a view, with exactly the keys documented in the view
// dump section of the README; pending layouts are done first, and alpha and
// frame are the values on screen at the moment of the dump.
class UIViewDump {
public:
    // Indented, one key a line, ending in a line feed.
    static std::string JSONForView(UIView& root);
    // The same into a file at a real path, whole or not at all. False
    // (logged) when it cannot be written.
    static bool writeJSON(UIView& root, const std::string& path);
};
