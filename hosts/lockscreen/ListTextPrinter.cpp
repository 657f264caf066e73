/*
 * Rebuilds a table's content as aligned text by asking its data source and delegate, so the result
 * does not depend on which rows are on screen. textOfView() finds the first table, gathers the
 * label texts of all sections, and only then lays out lines, because the width of the first column
 * depends on every row. Without rows it falls back to the table's own header.
 */
#include "ListTextPrinter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <uikit/UILabel.h>
#include <uikit/UIStringDrawing.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UIView.h>

namespace {

// Searches depth first and tests a view before its subviews, so an outer table wins over one
// nested in it. The pointer is borrowed from the view tree.
UITableView* firstTable(UIView& view)
{
    if (auto* table = dynamic_cast<UITableView*>(&view))
        return table;
    for (const std::shared_ptr<UIView>& subview : view.subviews()) {
        if (UITableView* table = firstTable(*subview))
            return table;
    }
    return nullptr;
}

// The texts of the shown labels, back to front, depth first.
void collectTexts(const UIView& view, std::vector<std::string>& texts)
{
    // A hidden view takes its whole subtree with it, even labels that are not hidden themselves.
    if (view.isHidden())
        return;
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        // A row is one line, as the picture shows it.
        if (std::string line = singleLineText(label->text()); !line.empty())
            texts.push_back(std::move(line));
    }
    for (const std::shared_ptr<UIView>& subview : view.subviews())
        collectTexts(*subview, texts);
}

std::vector<std::string> textsOf(const std::shared_ptr<UIView>& view)
{
    std::vector<std::string> texts;
    if (view)
        collectTexts(*view, texts);
    return texts;
}

// Columns, not bytes: every UTF-8 sequence counts one.
std::size_t columns(const std::string& text)
{
    // Bytes of the form 10xxxxxx continue a sequence and are skipped, so a two-byte letter such as
    // é adds one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Gives an empty string when from is at or past the end.
std::string joined(const std::vector<std::string>& texts, std::size_t from, const std::string& separator)
{
    std::string line;
    for (std::size_t index = from; index < texts.size(); ++index) {
        if (index > from)
            line += separator;
        line += texts[index];
    }
    return line;
}

struct Section {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

}  // namespace

std::string ListTextPrinter::textOfView(UIView& view)
{
    UITableView* table = firstTable(view);
    if (!table)
        return {};
    std::shared_ptr<UITableViewDataSource> dataSource = table->dataSource();
    std::shared_ptr<UITableViewDelegate> delegate = table->delegate();
    if (!dataSource)
        return {};

    std::vector<Section> sections;
    std::size_t rowCount = 0;
    int sectionCount = dataSource->numberOfSectionsInTableView(*table);
    for (int section = 0; section < sectionCount; ++section) {
        Section texts;
        if (delegate)
            texts.header = textsOf(delegate->viewForHeaderInSection(*table, section));
        // The title is asked for only when there is no delegate, no header view, or no text in
        // that view.
        if (texts.header.empty()) {
            if (std::optional<std::string> title = dataSource->titleForHeaderInSection(*table, section))
                texts.header.push_back(*title);
        }
        int rows = dataSource->numberOfRowsInSection(*table, section);
        for (int row = 0; row < rows; ++row) {
            std::shared_ptr<UITableViewCell> cell =
                dataSource->cellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, section));
            texts.rows.push_back(textsOf(cell));
        }
        // Counted over all sections, since a table can have sections and still no rows.
        rowCount += texts.rows.size();
        sections.push_back(std::move(texts));
    }
    if (rowCount == 0) {
        std::string line = joined(textsOf(table->tableHeaderView()), 0, " ");
        return line.empty() ? std::string() : line + "\n";
    }

    std::size_t firstColumn = 0;
    for (const Section& section : sections) {
        for (const std::vector<std::string>& row : section.rows) {
            // A row with a single text has no second column to align, so a long one must not widen
            // the first.
            if (row.size() > 1)
                firstColumn = std::max(firstColumn, columns(row.front()));
        }
    }
    std::string text;
    for (const Section& section : sections) {
        // A section without rows is left out together with its header.
        if (section.rows.empty())
            continue;
        if (!section.header.empty())
            text += joined(section.header, 0, " ") + "\n";
        for (const std::vector<std::string>& row : section.rows) {
            std::string line = "  ";
            if (row.size() > 1) {
                // Pads to the widest first text plus two spaces: with a width of 7, "9:00" gets 7
                // - 4 + 2 = 5 spaces. The unsigned subtraction cannot wrap, as the width is the
                // maximum over these same rows.
                line += row.front() + std::string(firstColumn - columns(row.front()) + 2, ' ');
                line += joined(row, 1, " \u00b7 ");
            } else {
                line += joined(row, 0, "");
            }
            text += line + "\n";
        }
    }
    return text;
}
