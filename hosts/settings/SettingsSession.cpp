/*
 * Plays one run of the Settings application: prepares the device, opens the list and perhaps an
 * entry, performs the steps and writes the outputs. A Failure carries a message and the exit
 * status, and passes up to runSteps, which prints it. Status 2 stands for a wrong option or a
 * refused step, 1 for something that could not be opened, stored or written. The handlers set on
 * UIApplication, UIAlertView and the storing classes are shared by the whole process, so run and
 * tearDown have to take them back.
 */
#include "SettingsSession.h"

#include <cmath>
#include <cstdio>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/LockedDictionaryFile.h>
#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSettingsListController.h>
#include <preferences/PSSpecifier.h>
#include <uikit/UIAlertView.h>
#include <uikit/UIApplication.h>
#include <uikit/UIColor.h>
#include <uikit/UIView.h>
#include <uikit/UIViewDump.h>
#include <uikit/UIViewRenderer.h>

#include "HiddenRows.h"
#include "PaneTextPrinter.h"
#include "SettingsStepRunner.h"
#include "common/HostFiles.h"
#include "common/OneLineText.h"

namespace {

constexpr double kPictureScale = 2;
constexpr const char* kEntryName = "Dayvane.plist";

void say(const std::string& line)
{
    std::fprintf(stderr, "dayvane-settings: %s\n", line.c_str());
}

// Gives an empty string for a file that cannot be opened as well as for an empty one; a caller
// cannot tell the two apart.
std::string readFile(const std::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// What the steps before step `failed` (from 0) did, for the failed one's line.
std::string stepsDone(std::size_t failed)
{
    if (failed == 0)
        return {};
    if (failed == 1)
        return "; step 1 before it is done";
    // Since failed counts from 0, it is also the number of steps done: 3 means the fourth step
    // failed, and the text says steps 1-3.
    return "; steps 1-" + std::to_string(failed) + " before it are done";
}

}  // namespace

SettingsSession::SettingsSession(SettingsOptions options) : options_(std::move(options)) {}

// After run this finds nothing left to close; it matters when run was not called or was left by an
// exception.
SettingsSession::~SettingsSession()
{
    tearDown();
}

int SettingsSession::run()
{
    // What a pane stores by itself as it appears (a value it just read) is
    // no step's doing: a file that cannot take it is said by the step that
    // meets it, not once a key.
    PSListController::StoreFailureHandler quiet =
        PSListController::setStoreFailureHandler([](const PSListController::StoreFailure&) {});
    LockedDictionaryFile::FailureObserver quietFile =
        LockedDictionaryFile::setFailureObserver([](std::string_view, const std::string&) {});
    // Restores both handlers when run ends, by return or by exception. As a local object it goes
    // after the tearDown call below, so what closing panes store is still met by the quiet
    // handlers.
    struct PutBack {
        PSListController::StoreFailureHandler handler;
        LockedDictionaryFile::FailureObserver observer;
        ~PutBack()
        {
            LockedDictionaryFile::setFailureObserver(std::move(observer));
            PSListController::setStoreFailureHandler(std::move(handler));
        }
    } putBack{std::move(quiet), std::move(quietFile)};
    int status = runSteps();
    // Closing the panes shows the ones below them, which store as they appear.
    tearDown();
    return status;
}

// Stops at the first step that fails. A refused step ends the run without outputs; a step that was
// not stored still writes them, so that the user sees the state the device is in.
int SettingsSession::runSteps()
{
    if (std::optional<Failure> failure = start()) {
        say(failure->message);
        return failure->status;
    }
    const std::vector<SettingsStep>& steps = options_.steps();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const SettingsStep& step = steps[index];
        if (std::optional<Failure> failure = perform(step)) {
            say(failure->message + stepsDone(index));
            if (failure->status == 2)
                return 2;
            // The run has failed already, so a second failure here is printed but does not change
            // the status.
            if (std::optional<Failure> output = writeOutputs())
                say(output->message);
            return 1;
        }
        if (options_.traces()) {
            std::string shown = "> " + step.text + "\n" + text() + "\n";
            // With the JSON on standard output the trace moves to standard error, so that the two
            // do not mix.
            std::fwrite(shown.data(), 1, shown.size(), options_.dumpPath() == "-" ? stderr : stdout);
        }
    }
    if (std::optional<Failure> failure = writeOutputs()) {
        say(failure->message);
        return failure->status;
    }
    return 0;
}

std::optional<SettingsSession::Failure> SettingsSession::start()
{
    if (std::optional<Failure> failure = prepareDevice())
        return failure;
    // The handler captures opened_ and not the session, and records each address for text to
    // print.
    UIApplication::sharedApplication().setURLHandler([opened = opened_](const std::string& address) {
        opened->push_back(address);
        return true;
    });
    // This one does capture the session, so tearDown must remove it before the session is gone.
    UIAlertView::setPresenter([this](const std::shared_ptr<UIAlertView>& alert) { presentAlert(alert); });

    const DeviceOptions& device = options_.device();
    root_ = std::make_shared<PSRootController>(
        CGSizeMake(static_cast<CGFloat>(device.screenWidth()), static_cast<CGFloat>(device.screenHeight())));
    std::shared_ptr<PSListController> list =
        PSListController::controllerOfClassNamed(PSSettingsListController::className);
    if (list)
        list = list->init();
    if (!list)
        return Failure{1, "the Settings list is not there"};
    // The list goes on even when an entry is to be opened, because openEntry works on the list on
    // top and the entry's pane then lies above it.
    root_->pushController(list);
    if (options_.entry())
        return openEntry(*options_.entry());
    return std::nullopt;
}

// The first failure ends the preparation. What DeviceOptions reports counts as a wrong option and
// gives 2; a bundle that is not beside the program gives 1.
std::optional<SettingsSession::Failure> SettingsSession::prepareDevice()
{
    const DeviceOptions& device = options_.device();
    if (std::optional<std::string> error = device.prepareRoot(say))
        return Failure{2, *error};
    std::optional<std::filesystem::path> bundle = HostFiles::builtBundle("DayvaneSettings.bundle");
    if (!bundle)
        return Failure{1,
                       "DayvaneSettings.bundle is not beside the program (build the dayvane_settings_bundle target)"};
    DeviceRoot::mount(kBundlePath, *bundle);
    installEntry();
    if (std::optional<std::string> error = device.mountCalendars())
        return Failure{2, *error};
    if (std::optional<std::string> failure = device.applyZoneAndLocale(say))
        return Failure{2, *failure};
    return std::nullopt;
}

void SettingsSession::installEntry()
{
    // The bundle's package brings its Settings entry; a device made before
    // it was installed gets it now, once. An entry already there is the
    // device's own and stays as it is.
    std::optional<std::filesystem::path> entry = DeviceRoot::resolve(kEntryPath);
    std::optional<std::filesystem::path> sample = HostFiles::sampleDevice();
    std::error_code error;
    if (!entry || !sample || std::filesystem::exists(*entry, error))
        return;
    std::string manifest = readFile(*sample / "Library/PreferenceLoader/Preferences" / kEntryName);
    // A sample that is missing, unreadable or empty installs nothing, so no empty entry file is
    // left on the device.
    if (manifest.empty())
        return;
    // A failed write is only said and the run goes on; if the entry is needed, openEntry reports
    // that it is missing.
    if (AtomicFileWriter::Result written = AtomicFileWriter::write(*entry, manifest); !written)
        say("cannot install the Settings entry " + entry->string() + ": " + written.reason);
}

std::optional<SettingsSession::Failure> SettingsSession::openEntry(const std::string& label)
{
    auto list = std::dynamic_pointer_cast<PSSettingsListController>(root_->topController());
    if (!list)
        return Failure{1, "the Settings list is not on top"};
    for (const std::shared_ptr<PSSpecifier>& row : list->specifiers()) {
        // Only link rows count as entries, and a row without a name never equals the label. The
        // first match is taken when two entries share a label.
        if (row->cellType() != PSLinkCell || row->name() != label)
            continue;
        PSSettingsListController::Opened opened = list->openEntry(row);
        if (!opened.pane)
            return Failure{1, "cannot open the Settings entry " + quotedText(label) + ": " + opened.error};
        return std::nullopt;
    }
    // A name that is no entry is a wrong option, like any other.
    std::string entries;
    // Collects the names the user could have given, by the same test as above, for the error line.
    for (const std::shared_ptr<PSSpecifier>& row : list->specifiers()) {
        if (row->cellType() == PSLinkCell && row->name())
            entries += (entries.empty() ? "" : ", ") + quotedText(*row->name());
    }
    return Failure{2, "--open: the device has no Settings entry " + quotedText(label) + " (it has " +
                          (entries.empty() ? std::string("none") : entries) + ")"};
}

std::optional<SettingsSession::Failure> SettingsSession::perform(const SettingsStep& step)
{
    SettingsStepRunner::Result result = SettingsStepRunner(*root_).perform(step);
    // Done before the outcome is looked at, so a layer whose alert has gone is removed whatever
    // became of the step.
    dropDismissedAlertLayers();
    switch (result.outcome) {
    case SettingsStepRunner::Result::Outcome::Done: return std::nullopt;
    case SettingsStepRunner::Result::Outcome::Refused: return Failure{2, result.message};
    case SettingsStepRunner::Result::Outcome::NotStored: break;
    }
    // Reached only for NotStored, which must come with at least one failure, as front on an empty
    // list is undefined. Only the first is told, to keep the message to one line.
    const PSListController::StoreFailure& first = result.failures.front();
    return Failure{1, "step " + quotedText(step.text) + " was not stored: cannot write " +
                          quotedText(DeviceRoot::realPathText(first.devicePath)) + " (" + first.reason +
                          "); the file is as it was"};
}

void SettingsSession::presentAlert(const std::shared_ptr<UIAlertView>& alert)
{
    // The presenter is set before root_ is made, so an alert can arrive when there is no screen to
    // put it on; no layer is made for it.
    if (!root_)
        return;
    // A dimmed layer over the whole screen, as on the device, which also
    // keeps touches from the panes below.
    CGRect bounds = root_->view()->bounds();
    auto layer = std::make_shared<UIView>(bounds);
    layer->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.4f));
    CGSize size = alert->sizeThatFits(bounds.size);
    // Rounding keeps the alert on whole points: on a screen 480 high an alert of 141 would start
    // at 169.5 and is put at 170.
    alert->setFrame(CGRectMake(std::round((bounds.size.width - size.width) / 2),
                               std::round((bounds.size.height - size.height) / 2), size.width, size.height));
    layer->addSubview(alert);
    // Added last, so the newest alert lies over the panes and over earlier alerts.
    root_->view()->addSubview(layer);
    alertLayers_.push_back(layer);
}

void SettingsSession::dropDismissedAlertLayers()
{
    std::erase_if(alertLayers_, [](const std::shared_ptr<UIView>& layer) {
        // The alert is the layer's only subview, so an empty layer means its alert has been taken
        // out.
        if (!layer->subviews().empty())
            return false;
        // Erasing drops only the reference held in alertLayers_; the root view holds another, and
        // the dimmed layer would stay on screen.
        layer->removeFromSuperview();
        return true;
    });
}

// Needs root_, so it can be called only between a successful start and tearDown.
UIView& SettingsSession::screen()
{
    return *root_->view();
}

std::string SettingsSession::text()
{
    return PaneTextPrinter::textOf(*root_, UIAlertView::visibleAlerts(), *opened_);
}

// Writes the picture, then the JSON, then the text, and stops at the first that fails, so a
// picture that cannot be written also means no dump and no text.
std::optional<SettingsSession::Failure> SettingsSession::writeOutputs()
{
    // Steps may have left views waiting for layout; the picture and the dump should both show the
    // settled frames.
    screen().layoutIfNeeded();
    if (options_.pngPath() && !UIViewRenderer::writePNG(screen(), kPictureScale, *options_.pngPath()))
        return Failure{1, "cannot write the picture to " + *options_.pngPath()};
    if (options_.dumpPath()) {
        std::shared_ptr<PSListController> top = root_ ? root_->topController() : nullptr;
        std::string json = withHiddenRows(UIViewDump::JSONForView(screen()), top.get());
        if (*options_.dumpPath() == "-") {
            std::fwrite(json.data(), 1, json.size(), stdout);
        } else if (!AtomicFileWriter::write(*options_.dumpPath(), json,
                                            AtomicFileWriter::ExistingPermissions::Replace)) {
            return Failure{1, "cannot write the view dump to " + *options_.dumpPath()};
        }
    }
    // An absent dump path also differs from "-", so the text is printed by default. It is left out
    // when standard output carries the JSON, and with --trace, where runSteps prints the panes.
    if (options_.dumpPath() != "-" && !options_.traces()) {
        std::string shown = text();
        std::fwrite(shown.data(), 1, shown.size(), stdout);
    }
    std::fflush(stdout);
    return std::nullopt;
}

// Takes the presenter and the URL handler away first, so that a pane appearing while others close
// cannot add an alert or an address to a session that is ending. The panes are then popped one by
// one until popController refuses, and the root goes last. A second call does no harm, since root_
// is tested.
void SettingsSession::tearDown()
{
    UIAlertView::setPresenter({});
    UIApplication::sharedApplication().setURLHandler({});
    if (root_) {
        while (root_->popController()) {}
    }
    alertLayers_.clear();
    root_.reset();
}
