/*
 * A table source that answers a table's data-source and delegate questions from plain Row and
 * Section values and logs what the table reports. Rows are served from sections by index. Deletes
 * and moves edit those vectors, so later questions see the new rows. StaticClass registers each
 * override under its selector name. ShowTable wires one source to a new table as both data source
 * and delegate, then loads it.
 */
#pragma once

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"

#include <optional>
#include <string>
#include <vector>

namespace render_test {

// A table's rows as plain values, and a log of what the table told its delegate.
class TestTableSource : public platform::UITableViewSource {
    CALYXO_OBJECT
public:
    struct Row {
        // Only text is required; the other arguments default to the same values as the member
        // initializers.
        Row(std::string text,
            platform::UITableViewCellStyle style = platform::UITableViewCellStyleDefault,
            std::optional<std::string> detail = std::nullopt,
            platform::UITableViewCellAccessoryType accessory
            = platform::UITableViewCellAccessoryNone,
            platform::UIImageRef image = nullptr)
            : text(std::move(text))
            , style(style)
            , detail(std::move(detail))
            , accessory(accessory)
            , image(std::move(image))
        {
        }
        std::string text;
        platform::UITableViewCellStyle style = platform::UITableViewCellStyleDefault;
        std::optional<std::string> detail;
        platform::UITableViewCellAccessoryType accessory = platform::UITableViewCellAccessoryNone;
        platform::UIImageRef image;
    };
    struct Section {
        std::optional<std::string> header;
        std::vector<Row> rows;
    };
    // The data the table reads; tests may fill or edit it before the table is loaded.
    std::vector<Section> sections;
    // One line per report, e.g. "select 3", "accessory 1", "delete 0" or "move 0 to 2"; section
    // numbers are not recorded.
    std::vector<std::string> log;

    // Numbered(3) gives rows "Row 0", "Row 1" and "Row 2" in the default style with no accessory.
    static std::vector<Row> Numbered(int count)
    {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(Row { "Row " + std::to_string(i) });
        return rows;
    }

    int numberOfSectionsInTableView(const platform::Ref<platform::UITableView>&) override
    {
        return static_cast<int>(sections.size());
    }
    int numberOfRowsInSection(const platform::Ref<platform::UITableView>&, int section) override
    {
        // at() throws std::out_of_range for a section the source does not have.
        return static_cast<int>(sections.at(section).rows.size());
    }
    std::optional<std::string> titleForHeaderInSection(
        const platform::Ref<platform::UITableView>&, int section) override
    {
        return sections.at(section).header;
    }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
        const platform::Ref<platform::UITableView>&, const platform::NSIndexPath& path) override
    {
        const Row& row = sections.at(path.section).rows.at(path.row);
        // A new cell is built on every request; none is reused.
        auto cell = std::make_shared<platform::UITableViewCell>(row.style, std::nullopt);
        cell->textLabel()->setText(row.text);
        if (row.detail)
            cell->detailTextLabel()->setText(*row.detail);
        cell->setAccessoryType(row.accessory);
        if (row.image)
            cell->imageView()->setImage(row.image);
        // A new cell keeps its frame in the table, so nothing else lays out what was set here.
        cell->layoutSubviews();
        return cell;
    }
    bool canMoveRowAtIndexPath(
        const platform::Ref<platform::UITableView>&, const platform::NSIndexPath&) override
    {
        return true;
    }
    void moveRowAtIndexPath(const platform::Ref<platform::UITableView>&,
        const platform::NSIndexPath& from, const platform::NSIndexPath& to) override
    {
        // The move is logged before the rows change.
        log.push_back("move " + std::to_string(from.row) + " to " + std::to_string(to.row));
        auto& rows = sections.at(from.section).rows;
        // The row is copied before the erase, and to.row counts positions after it: rows A, B, C
        // moved from 0 to 2 become B, C, A.
        Row moved = rows.at(from.row);
        rows.erase(rows.begin() + from.row);
        rows.insert(rows.begin() + to.row, moved);
    }
    void commitEditingStyle(const platform::Ref<platform::UITableView>& table,
        platform::UITableViewCellEditingStyle, const platform::NSIndexPath& path) override
    {
        // Removes the row, then reloads so the table's row count matches sections again.
        log.push_back("delete " + std::to_string(path.row));
        auto& rows = sections.at(path.section).rows;
        rows.erase(rows.begin() + path.row);
        table->reloadData();
    }
    void didSelectRowAtIndexPath(
        const platform::Ref<platform::UITableView>&, const platform::NSIndexPath& path) override
    {
        log.push_back("select " + std::to_string(path.row));
    }
    void accessoryButtonTappedForRowWithIndexPath(
        const platform::Ref<platform::UITableView>&, const platform::NSIndexPath& path) override
    {
        log.push_back("accessory " + std::to_string(path.row));
    }
};

inline const platform::ClassInfo& TestTableSource::StaticClass()
{
    using S = TestTableSource;
    // The static local registers the class once, on the first call, and every call returns the
    // same info.
    static const platform::ClassInfo& info
        = platform::ClassBuilder<S, platform::UITableViewSource>("RenderTestTableSource")
              .Selector("numberOfSectionsInTableView:", &S::numberOfSectionsInTableView)
              .Selector("tableView:numberOfRowsInSection:", &S::numberOfRowsInSection)
              .Selector("tableView:titleForHeaderInSection:", &S::titleForHeaderInSection)
              .Selector("tableView:cellForRowAtIndexPath:", &S::cellForRowAtIndexPath)
              .Selector("tableView:canMoveRowAtIndexPath:", &S::canMoveRowAtIndexPath)
              .Selector("tableView:moveRowAtIndexPath:toIndexPath:", &S::moveRowAtIndexPath)
              .Selector("tableView:commitEditingStyle:forRowAtIndexPath:", &S::commitEditingStyle)
              .Selector("tableView:didSelectRowAtIndexPath:", &S::didSelectRowAtIndexPath)
              .Selector("tableView:accessoryButtonTappedForRowWithIndexPath:",
                  &S::accessoryButtonTappedForRowWithIndexPath)
              .Register();
    return info;
}

// A table in the window at frame, showing the source's rows.
inline std::shared_ptr<platform::UITableView> ShowTable(platform::UIView& parent,
    platform::CGRect frame, std::shared_ptr<TestTableSource> source,
    platform::UITableViewStyle style = platform::UITableViewStylePlain)
{
    auto table = std::make_shared<platform::UITableView>(frame, style);
    parent.addSubview(table);
    // The source is both data source and delegate, so selections and edits reach the same log;
    // reloadData runs only after both are set.
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    return table;
}

} // namespace render_test
