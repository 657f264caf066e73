#pragma once

#include <memory>

#include <preferences/PSListController.h>

// The choices of a list row (PSLinkListCell): one row a value the list row
// offers (its values, shown by their titles), the stored value checked.
// Tapping a choice stores its value through the list row (its setter on its
// target, else the target's setPreferenceValue), moves the check mark and
// redraws the list row in the pane below. Opened by that pane with the list
// row as its specifier; titled by the list row's name. Main thread only.
class PSListItemsController : public PSListController {
public:
    static constexpr std::string_view className = "PSListItemsController";

    const PSSpecifierArray& specifiers() override;
    void didSelectSpecifier(const std::shared_ptr<PSSpecifier>& specifier) override;
    // The check mark follows the stored value each time the list shows.
    void viewWillAppear(bool animated) override;

    // The choice row of the stored value; none when no value is stored or
    // it is not among the offered values.
    std::shared_ptr<PSSpecifier> checkedSpecifier() const { return checked_; }

private:
    void checkStoredValue();
    void setChecked(const std::shared_ptr<PSSpecifier>& choice);

    std::shared_ptr<PSSpecifier> checked_;
};
