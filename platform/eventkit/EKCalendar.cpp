/*
 * Builds a calendar's description, moving the title, colour and path in.
 */
#include <eventkit/EKCalendar.h>

EKCalendar::EKCalendar(std::optional<std::string> title, int type, CGColorRef color, std::string sourcePath)
    : title_(std::move(title)), type_(type), color_(std::move(color)), sourcePath_(std::move(sourcePath))
{
}
