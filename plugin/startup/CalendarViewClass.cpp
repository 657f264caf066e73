// The calendar view's class, known to the runtime so that the bundle loader
// records it as this bundle's: NSBundle::bundleForClass("CalendarView") then
// gives the bundle, where the view finds its dot image and its strings.

#include <runtime/ObjcClassRegistrar.h>

namespace dayvane {
namespace {

const ObjcClassRegistrar calendarViewRegistrar("CalendarView", "UIView");

}  // namespace
}  // namespace dayvane
