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
// Not thread-safe.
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
    void rebuild();

    NSDateFormatterStyle dateStyle_ = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeStyle_ = NSDateFormatterNoStyle;
    std::string pattern_;
    bool usePattern_ = false;
    std::string locale_;
    std::shared_ptr<const NSTimeZone> zone_;
    std::unique_ptr<Impl> impl_;
};
