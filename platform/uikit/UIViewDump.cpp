/*
 * Turns a view tree into indented JSON text and can store that text in a file. JSONForView settles
 * the layout, then writeView recurses through the tree and feeds one JSONWriter, which keeps the
 * text and the comma, indent and key state between calls. The writer does not check its callers: a
 * value must follow its key, and an opened bracket must be closed. Members for particular classes
 * are added by dynamic_cast, on top of those written for each view.
 */
#include <uikit/UIViewDump.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include <foundation/AtomicFileWriter.h>
#include <foundation/NSLog.h>
#include <uikit/UIAlertView.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UIScrollView.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

namespace {

// Writes one object member by member, with commas and indentation.
class JSONWriter {
public:
    // Moves the text out, so the writer is used up after this call.
    std::string take() { return std::move(out_); }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Leaves afterKey_ set, so that the value that follows skips its comma and line break and
    // stays beside the key.
    void key(std::string_view name)
    {
        separate();
        string(name);
        out_ += ": ";
        afterKey_ = true;
    }

    void number(double value) { real(value); }
    // A length or colour component: the shortest text that gives back the float.
    void number(float value) { real(value); }
    void number(int value)
    {
        separate();
        out_ += std::to_string(value);
    }
    void boolean(bool value)
    {
        separate();
        out_ += value ? "true" : "false";
    }
    void null()
    {
        separate();
        out_ += "null";
    }
    void text(std::string_view value)
    {
        separate();
        string(value);
    }
    // A short array of numbers on one line.
    void floats(std::initializer_list<CGFloat> values) { inlineNumbers(values); }
    void ints(std::initializer_list<int> values) { inlineNumbers(values); }

private:
    // The shortest text that reads back as the same value of its type.
    template <typename Real> void real(Real value)
    {
        separate();
        // JSON has no infinity or NaN. The null still comes after separate(), so the commas and
        // the key state stay right.
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
        // to_chars adds no terminator, which is why the append stops at result.ptr.
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }
    template <typename Number> void inlineNumbers(std::initializer_list<Number> values)
    {
        beginArray();
        // Set only after the bracket is out, so the array itself is placed like any other element
        // and just its numbers share the line: 1 and 2 give [1, 2].
        inlineArray_ = true;
        for (Number value : values)
            number(value);
        endArray();
        // Cleared after the close, which would otherwise put the closing bracket on a line of its
        // own.
        inlineArray_ = false;
    }
    void open(char bracket)
    {
        separate();
        out_ += bracket;
        ++depth_;
        first_ = true;
    }
    // An empty object or array closes on the same line, as {} or []. first_ then turns false
    // because the enclosing level now holds at least this element.
    void close(char bracket)
    {
        --depth_;
        if (!first_ && !inlineArray_)
            newline();
        out_ += bracket;
        first_ = false;
    }
    // Runs before each key, value and opening bracket. After a key it adds nothing; otherwise it
    // adds a comma unless the element is the first, and a new line unless the writer is at the top
    // level or in an inline array. Two members a and b thus put the comma straight after a's value
    // and b on the next line.
    void separate()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_)
            out_ += inlineArray_ ? ", " : ",";
        if (depth_ > 0 && !inlineArray_)
            newline();
        first_ = false;
    }
    void newline()
    {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    void string(std::string_view value)
    {
        out_ += '"';
        for (char c : value) {
            // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
            // for control characters below. As unsigned it is copied unchanged, so UTF-8 text
            // stays UTF-8.
            auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                    out_ += escape;
                } else {
                    out_ += c;
                }
            }
        }
        out_ += '"';
    }

    std::string out_;
    int depth_ = 0;
    // True until the innermost open bracket has received an element.
    bool first_ = true;
    bool afterKey_ = false;
    bool inlineArray_ = false;
};

// A missing colour is written as null, so the key is present either way; otherwise the order is
// red, green, blue, alpha.
void color(JSONWriter& json, std::string_view name, const std::shared_ptr<UIColor>& value)
{
    json.key(name);
    if (!value) {
        json.null();
        return;
    }
    json.floats({value->red(), value->green(), value->blue(), value->alpha()});
}

// Writes one view as an object, then its subviews inside it. The keys come out in the order of the
// calls here, since the writer does not sort them.
void writeView(JSONWriter& json, UIView& view)
{
    json.beginObject();
    json.key("class");
    json.text(view.className());
    json.key("tag");
    json.number(view.tag());
    CGRect frame = view.presentationFrame();
    json.key("frame");
    json.floats({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height});
    json.key("hidden");
    json.boolean(view.isHidden());
    json.key("alpha");
    json.number(view.presentationAlpha());
    color(json, "backgroundColor", view.backgroundColor());

    // This and the tests below are independent, not an else chain: a view that is of two tested
    // types gets the members of both.
    if (auto* label = dynamic_cast<UILabel*>(&view)) {
        json.key("text");
        json.text(label->text());
        color(json, "textColor", label->textColor());
        json.key("font");
        if (const auto& font = label->assignedFont()) {
            json.beginObject();
            json.key("name");
            json.text(font->fontName());
            json.key("size");
            json.number(font->pointSize());
            json.endObject();
        } else {
            json.null();
        }
        json.key("textAlignment");
        // Enums go out as their numbers, so renumbering one changes the dump for its readers.
        json.number(static_cast<int>(label->textAlignment()));
        color(json, "shadowColor", label->shadowColor());
        CGSize offset = label->shadowOffset();
        json.key("shadowOffset");
        json.floats({offset.width, offset.height});
    }
    if (auto* imageView = dynamic_cast<UIImageView*>(&view)) {
        json.key("image");
        if (const auto& image = imageView->image()) {
            CGSize size = image->size();
            json.beginObject();
            json.key("width");
            json.number(size.width);
            json.key("height");
            json.number(size.height);
            json.endObject();
        } else {
            json.null();
        }
    }
    if (auto* scrollView = dynamic_cast<UIScrollView*>(&view)) {
        CGPoint offset = scrollView->contentOffset();
        CGSize size = scrollView->contentSize();
        json.key("contentOffset");
        json.floats({offset.x, offset.y});
        json.key("contentSize");
        json.floats({size.width, size.height});
    }
    if (auto* table = dynamic_cast<UITableView*>(&view)) {
        json.key("visibleRows");
        json.beginArray();
        // One inline pair a row, section first: the third row of the first section is [0, 2].
        for (const NSIndexPath& indexPath : table->indexPathsForVisibleRows())
            json.ints({indexPath.section(), indexPath.row()});
        json.endArray();
    }
    if (auto* control = dynamic_cast<UISwitch*>(&view)) {
        json.key("on");
        json.boolean(control->isOn());
        json.key("enabled");
        json.boolean(control->isEnabled());
    }
    if (auto* slider = dynamic_cast<UISlider*>(&view)) {
        json.key("value");
        json.number(slider->value());
        json.key("minimumValue");
        json.number(slider->minimumValue());
        json.key("maximumValue");
        json.number(slider->maximumValue());
        json.key("enabled");
        json.boolean(slider->isEnabled());
    }
    if (auto* field = dynamic_cast<UITextField*>(&view)) {
        json.key("text");
        json.text(field->text());
        json.key("placeholder");
        if (field->placeholder())
            json.text(*field->placeholder());
        else
            json.null();
        json.key("enabled");
        json.boolean(field->isEnabled());
    }
    if (auto* alert = dynamic_cast<UIAlertView*>(&view)) {
        json.key("title");
        json.text(alert->title());
        json.key("message");
        json.text(alert->message());
        json.key("buttons");
        json.beginArray();
        // A button without a title still gets an entry, an empty string, so that positions in the
        // array match the button indexes.
        for (int index = 0; index < alert->numberOfButtons(); ++index)
            json.text(alert->buttonTitleAtIndex(index).value_or(""));
        json.endArray();
    }
    if (auto* cell = dynamic_cast<UITableViewCell*>(&view)) {
        json.key("reuseIdentifier");
        if (cell->reuseIdentifier().empty())
            json.null();
        else
            json.text(cell->reuseIdentifier());
        json.key("accessoryType");
        json.number(static_cast<int>(cell->accessoryType()));
    }

    json.key("subviews");
    json.beginArray();
    // The order is that of subviews(), in which UIViewRenderer also draws, so a later entry lies
    // above an earlier one.
    auto subviews = view.subviews();
    for (const auto& subview : subviews)
        writeView(json, *subview);
    json.endArray();
    json.endObject();
}

}  // namespace

std::string UIViewDump::JSONForView(UIView& root)
{
    root.layoutIfNeeded();
    JSONWriter json;
    writeView(json, root);
    std::string out = json.take();
    out += '\n';
    return out;
}

bool UIViewDump::writeJSON(UIView& root, const std::string& path)
{
    AtomicFileWriter::Result written =
        AtomicFileWriter::write(path, JSONForView(root), AtomicFileWriter::ExistingPermissions::Replace);
    if (!written) {
        NSLog("UIViewDump: could not write %s: %s", path, written.reason);
        return false;
    }
    return true;
}
