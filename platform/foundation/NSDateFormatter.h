#pragma once

#include <memory>
#include <string>

#include <foundation/NSDate.h>
#include <foundation/NSTimeZone.h>

enum NSDateFormatterStyle : int {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
    NSDateFormatterLongStyle = 3,
    NSDateFormatterFullStyle = 4,
};

// Formats instants as the device's locale writes them (ICU). A pattern set
// with setDateFormat replaces the styles until a style is set again. Narrow
// and thin spaces come out as plain ones, as the platform writes "9:00 AM".
// The ICU formatters are kept for the process by pattern or styles, locale
// and zone, so that changing a setting back and forth costs a look-up.
// Not thread-safe; formatters on different threads are.
class NSDateFormatter {
public:
    NSDateFormatter();  // the device's locale and local zone, no styles
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    void setDateStyle(NSDateFormatterStyle style);
    void setTimeStyle(NSDateFormatterStyle style);
    void setDateFormat(const std::string& pattern);  // an ICU/platform pattern, such as "EEE"
    void setTimeZone(std::shared_ptr<const NSTimeZone> zone);
    void setLocaleIdentifier(const std::string& identifier);

    NSDateFormatterStyle dateStyle() const { return dateStyle_; }
    NSDateFormatterStyle timeStyle() const { return timeStyle_; }
    const std::string& dateFormat() const { return pattern_; }

    std::string stringFromDate(NSDate date) const;

private:
    struct Impl;
    void settingsChanged();  // the formatter is looked up again at the next use

    NSDateFormatterStyle dateStyle_ = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeStyle_ = NSDateFormatterNoStyle;
    std::string pattern_;
    bool usePattern_ = false;
    std::string locale_;
    std::shared_ptr<const NSTimeZone> zone_;
    std::unique_ptr<Impl> impl_;
};
