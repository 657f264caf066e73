#pragma once

#include <memory>
#include <string_view>

#include <coregraphics/CGGeometry.h>
#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>

#include "settings-bundle/LocalizedListController.h"

namespace dayvane {

// The pane the Dayvane entry of the Settings application opens, and the
// bundle's principal class. Shows the rows of the resource "Dayvane" and,
// beyond what the host does for bound rows: greets the user once per
// version, offers only the interval starts the chosen interval reaches,
// shows the separator colour only while separators are on, counts the
// visible calendars and opens the donation page. Main thread only.
class DayvaneSettings : public LocalizedListController {
public:
    static constexpr std::string_view className = "DayvaneSettings";
    static constexpr std::string_view kSpecifierResource = "Dayvane";

    static constexpr std::string_view kDateSeparatorsID = "DateSeparators";
    static constexpr std::string_view kSeparatorColorID = "SeparatorColor";
    static constexpr std::string_view kMaxIntervalID = "Max Interval";
    static constexpr std::string_view kIntervalStartsID = "IntervalStarts";
    static constexpr std::string_view kCalendarsID = "Calendars";

    static constexpr std::string_view kWelcomeTitle = "Welcome";
    static constexpr std::string_view kWelcomeMessageFormat =
        "Welcome to Dayvane %s.\n\nDayvane has now been integrated with  the Cydget framework.\n\nTo enable and "
        "disable Dayvane with the Cydget framework, use the Cydget configuration panel in the Settings app. ";
    static constexpr std::string_view kWelcomeButton = "OK";

    // The calendar units of the interval starts, and from which interval
    // (in seconds) each is offered.
    static constexpr int kStartOfDay = 16;
    static constexpr int kStartOfWeek = 256;
    static constexpr int kStartOfMonth = 8;
    static constexpr int kWeekInterval = 604800;
    static constexpr int kMonthInterval = 2592000;

    // The welcome check runs here, while the pane is made.
    std::shared_ptr<PSListController> init() override;
    std::shared_ptr<PSListController> initForContentSize(CGSize size) override;

    const PSSpecifierArray& specifiers() override;
    void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source) override;
    // Re-reads the stored values on every showing, also on coming back from
    // a pane above: the separator colour, the interval starts, the count.
    void viewWillAppear(bool animated) override;

    // Bound operations of the resource's rows.
    void showSeparators(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier);
    void setMaxInterval(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier);
    // The number of stored visible calendars as text; "" when none are stored.
    PlistValue calendarsValue(const std::shared_ptr<PSSpecifier>& specifier);
    void donateClicked(const std::shared_ptr<PSSpecifier>& specifier);

private:
    // `rect` is not used: the pane's size is the host's.
    void internalInit(CGRect rect);

    std::shared_ptr<PSSpecifier> _spearatorSpecifier;
    std::shared_ptr<PSSpecifier> _spearatorColorSpecifier;
    std::shared_ptr<PSSpecifier> _intervalStartsSpecifier;
};

}  // namespace dayvane
