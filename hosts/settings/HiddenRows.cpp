/*
 * Finds the rows a pane has loaded but leaves out of its shown list, and adds them to a finished
 * JSON dump. The dump is handled as text and not parsed: the new key is spliced in before the
 * closing brace, so the result depends on the exact bytes the dump ends with.
 */
#include "HiddenRows.h"

#include <algorithm>
#include <cstdio>

#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>

namespace {

std::string jsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Without the cast a UTF-8 byte is negative where char is signed, and would be escaped as
        // a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

std::vector<std::shared_ptr<PSSpecifier>> hiddenRowsOf(PSListController& pane)
{
    const PSSpecifierArray shown = pane.specifiers();
    std::vector<std::shared_ptr<PSSpecifier>> hidden;
    // Group 0 holds the first rows whether or not a group row leads, so the
    // groups end at the first empty one.
    for (int group = 0;; ++group) {
        PSSpecifierArray rows = pane.specifiersInGroup(group);
        if (rows.empty())
            break;
        for (const std::shared_ptr<PSSpecifier>& row : rows) {
            // Rows are compared as objects, so a hidden row that shares its identifier with a
            // shown one is still found.
            if (row && std::find(shown.begin(), shown.end(), row) == shown.end())
                hidden.push_back(row);
        }
    }
    return hidden;
}

std::string withHiddenRows(const std::string& viewDump, PSListController* pane)
{
    // Only a dump that ends in a brace on its own line is extended.
    const std::string end = "\n}\n";
    if (viewDump.size() < end.size() || viewDump.compare(viewDump.size() - end.size(), end.size(), end) != 0)
        return viewDump;
    // The leading comma relies on the object holding a key already.
    std::string key = ",\n  \"hiddenRows\": [";
    const std::vector<std::shared_ptr<PSSpecifier>> hidden =
        pane ? hiddenRowsOf(*pane) : std::vector<std::shared_ptr<PSSpecifier>>();
    for (std::size_t index = 0; index < hidden.size(); ++index) {
        const std::optional<std::string>& name = hidden[index]->name();
        key += index ? ",\n    " : "\n    ";
        key += "{\"identifier\": " + jsonText(hidden[index]->identifier()) +
               ", \"name\": " + (name ? jsonText(*name) : std::string("null")) + "}";
    }
    key += hidden.empty() ? "]" : "\n  ]";
    return viewDump.substr(0, viewDump.size() - end.size()) + key + end;
}
