#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/PlistValue.h>
#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>

#include "TestPanes.h"
#include "support/TemporaryDirectory.h"

// A device with a bundle of specifier resources for the test panes
// (RecordingPane, ChildPane, OwnTablePane), a pane stack on a 320 x 480
// screen, and the preferences domain "com.example.tests".
class PaneFixture : public testing::Test {
protected:
    static constexpr const char* kDomain = "com.example.tests";
    static constexpr const char* kDomainPath = "/User/Library/Preferences/com.example.tests.plist";

    PaneFixture();

    // Writes the resource NAME.plist into the bundle.
    void writeResource(const std::string& name, const std::string& title, const NSArray& items) const;
    // A row bound to a key of the test domain.
    static NSDictionary boundRow(const std::string& cell, const std::string& identifier, const std::string& key,
                                 const PlistValue& fallback, NSDictionary extra = {});
    // A pane of the class, made through the runtime and init'ed, showing
    // the resource (through its opening row's "resource"), pushed.
    std::shared_ptr<PSListController> openPane(const std::string& className, const std::string& resource);
    void store(const NSDictionary& preferences) const;
    NSDictionary stored() const;
    // The shown rows' identifiers, in order.
    static std::vector<std::string> shownIdentifiers(PSListController& pane);

    TemporaryDirectory device;
    DeviceRootGuard rootGuard{device.path()};
    std::string bundlePath;
    std::shared_ptr<PSRootController> root = std::make_shared<PSRootController>(CGSizeMake(320, 480));
};
