#pragma once

#include <memory>
#include <string>
#include <vector>

class PSListController;
class PSSpecifier;

// The rows a pane has loaded but does not show now (the ones it hid), in
// their loaded order, for the text and the JSON: a hidden row has no cell,
// so the table alone cannot tell of it.
std::vector<std::shared_ptr<PSSpecifier>> hiddenRowsOf(PSListController& pane);

// The JSON of the view dump `viewDump` with one more key on its outermost
// object: "hiddenRows", one {"identifier", "name"} a hidden row of `pane`
// (name null for a row without one); the dump as it is when it does not end
// in an object.
std::string withHiddenRows(const std::string& viewDump, PSListController* pane);
