/*
 * Checks how form sections and roots keep their row and section lists, and how each change reaches
 * the table of the dialog that shows the root. Most tests build a FormRoot and show it through the
 * FormScreen fixture. They then make changes inside driver.Run and read the table back through
 * driver.Run as well. TextRows and Captions give short row lists and a readable view of a
 * section's order. Later tests cover the cell a root or section makes when it is used as a row,
 * the numbering of radio choices, and header and footer storage.
 */
#include "FormTestSupport.h"

#include "forms/CheckboxElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/SwitchElement.h"
#include "forms/TextElement.h"
#include "platform/ui/UILabel.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

using FormStructureTest = FormScreen;

// Builds count text rows, each captioned prefix plus its index; for example TextRows(2, "Inserted
// ") gives "Inserted 0" and "Inserted 1". A count of zero or less gives an empty list.
std::vector<std::shared_ptr<FormElement>> TextRows(int count, const std::string& prefix = "Row ")
{
    std::vector<std::shared_ptr<FormElement>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(std::make_shared<TextElement>(prefix + std::to_string(i)));
    return rows;
}

// Lists each row's caption in section order by iterating the section itself. A row with no caption
// appears as "(none)", so there is still one entry per row.
std::vector<std::string> Captions(const FormSection& section)
{
    std::vector<std::string> captions;
    for (const auto& row : section)
        captions.push_back(row->Caption.value_or("(none)"));
    return captions;
}

TEST_F(FormStructureTest, RowChangesOfAShownSectionReachTheTable)
{
    auto section = std::make_shared<FormSection>("Rows");
    section->AddRows(TextRows(3));
    auto root = std::make_shared<FormRoot>("Form");
    // The empty first section puts the tested section at table index 1, so changes must be
    // reported at the section's own position and not at zero.
    root->AddSection(std::make_shared<FormSection>("First"));
    root->AddSection(section);
    Show(root);
    // Reads the row count on the driver's thread at each call, so it reflects the table after each
    // change.
    auto tableRows = [&] { return driver.Run([&] { return table->numberOfRowsInSection(1); }); };
    ASSERT_EQ(tableRows(), 3);

    driver.Run([&] {
        // The null row is expected to be skipped: three rows, plus "Added", plus two inserted make
        // the six counted below, and a null row would make seven.
        section->AddRow(nullptr);
        section->AddRow(std::make_shared<TextElement>("Added"));
        // Inserting at position 1 places both new rows after "Row 0" and ahead of the old rows 1
        // and 2, which gives the caption order checked below.
        section->InsertRows(1, UITableViewRowAnimationFade, TextRows(2, "Inserted "));
    });
    EXPECT_EQ(tableRows(), 6);
    EXPECT_EQ(Captions(*section),
        (std::vector<std::string> {
            "Row 0", "Inserted 0", "Inserted 1", "Row 1", "Row 2", "Added" }));
    EXPECT_EQ(driver.Text(Cell(1, 1)->textLabel()), "Inserted 0");
    EXPECT_EQ(driver.Text(Cell(5, 1)->textLabel()), "Added");
    // A row added to a section gets that section as its weak parent.
    EXPECT_EQ(section->RowAt(5)->Parent.lock(), section);
    // Confirms that no failure was swallowed inside the driver while these changes ran.
    EXPECT_EQ(driver.EscapedFailures(), 0);
}

TEST_F(FormStructureTest, RemovingRowsCutsARangePastTheEndAndIgnoresAStartPastIt)
{
    auto section = std::make_shared<FormSection>();
    section->AddRows(TextRows(5));
    // Kept before the removal so the test can check this row's parent afterwards.
    auto removed = section->RowAt(3);
    auto root = std::make_shared<FormRoot>("Form");
    root->AddSection(section);
    Show(root);

    // Start 2 with count 10 runs past the five rows, so the removal is cut to rows 2 to 4 and two
    // rows remain.
    driver.Run([&] { section->RemoveRows(2, 10); });
    EXPECT_EQ(Captions(*section), (std::vector<std::string> { "Row 0", "Row 1" }));
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(0); }), 2);
    EXPECT_EQ(removed->Parent.lock(), section); // removed, not detached

    driver.Run([&] {
        // With two rows left, start 2 is past the end, a negative start is rejected, and a count
        // of zero removes nothing. Each call leaves both the list and the table at two rows.
        section->RemoveRows(2, 1);
        section->RemoveRows(-1, 1);
        section->RemoveRows(0, 0);
    });
    EXPECT_EQ(section->RowCount(), 2);
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(0); }), 2);
}

TEST_F(FormStructureTest, SectionsOutsideAShownRootChangeOnlyTheirLists)
{
    // No root here is shown, so these calls must change only the lists, with no table to update.
    driver.Run([&] {
        auto loose = std::make_shared<FormSection>();
        loose->AddRows(TextRows(2));
        loose->RemoveRows(0, 1);
        EXPECT_EQ(loose->RowCount(), 1);

        auto root = std::make_shared<FormRoot>("Not shown");
        // The null section is expected to be skipped, which the final count of one depends on.
        root->AddSection(nullptr);
        root->AddSection(loose);
        loose->AddRow(std::make_shared<TextElement>("More"));
        // With one section in the list, both index 5 and index 3 lie past its end. The expected
        // count after these calls is one.
        root->InsertSections(5, UITableViewRowAnimationNone, { std::make_shared<FormSection>() });
        root->RemoveSectionAt(3);
        EXPECT_EQ(root->SectionCount(), 1);
        EXPECT_EQ(loose->RowCount(), 2);
    });
}

TEST_F(FormStructureTest, SectionChangesOfAShownRootReachTheTable)
{
    auto root = std::make_shared<FormRoot>("Form");
    auto a = std::make_shared<FormSection>("A");
    a->AddRows(TextRows(1));
    root->AddSection(a);
    Show(root);
    auto sections = [&] { return driver.Run([&] { return table->numberOfSections(); }); };

    auto b = std::make_shared<FormSection>("B");
    b->AddRows(TextRows(2));
    auto c = std::make_shared<FormSection>("C");
    driver.Run([&] {
        root->AddSection(b);
        // C goes in at position 0, so the order becomes C, A, B. That is why B's two rows are read
        // at section 2 and the first header is "C".
        root->InsertSection(0, c);
    });
    EXPECT_EQ(sections(), 3);
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(2); }), 2);
    EXPECT_EQ(driver.Run([&] { return table->headerTitleForSection(0); }), "C");

    // Removal drops B from the list and from the table, but B keeps its parent link to the root,
    // and PositionOf reports -1 for it.
    driver.Run([&] { root->RemoveSection(b); });
    EXPECT_EQ(sections(), 2);
    EXPECT_EQ(b->Parent.lock(), root);
    EXPECT_EQ(root->PositionOf(b.get()), -1);
    // Removing a section that is no longer in the list changes nothing.
    driver.Run([&] { root->RemoveSection(b); });
    EXPECT_EQ(sections(), 2);

    auto toggle = std::make_shared<SwitchElement>("Toggle", true);
    driver.Run([&] {
        a->AddRow(toggle);
        // Adding the switch row to a shown section makes its cell, so its switch control exists
        // before the clear.
        ASSERT_TRUE(toggle->switchControl);
        // Clearing releases every section: the switch row drops its control, and a loses both its
        // parent and its rows.
        root->ClearSections();
    });
    EXPECT_EQ(sections(), 0);
    EXPECT_EQ(toggle->switchControl, nullptr); // released with its section
    EXPECT_FALSE(a->Parent.lock());
    EXPECT_EQ(a->RowCount(), 0);
}

TEST_F(FormStructureTest, ReleasingAShownRootLeavesItsTableAlone)
{
    auto root = OneSectionForm({ std::make_shared<TextElement>("A") });
    Show(root);
    // Releasing detaches the root from its table and empties its sections, yet the table still
    // reports the one section it had.
    driver.Run([&] { root->Release(); });
    EXPECT_FALSE(root->AttachedTable());
    EXPECT_EQ(root->SectionCount(), 0);
    EXPECT_EQ(driver.Run([&] { return table->numberOfSections(); }), 1);
}

TEST_F(FormStructureTest, AHeaderHoldsEitherATextOrAView)
{
    FormSection section("Caption");
    // Setting a view header clears the text header, so a section holds at most one of the two. A
    // footer given to the constructor is stored as text, with no view.
    section.SetHeaderAsText("Header text");
    EXPECT_EQ(section.HeaderAsText(), "Header text");
    EXPECT_FALSE(section.HeaderAsView());
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 30));
    section.SetHeaderAsView(view);
    EXPECT_EQ(section.HeaderAsView().Get(), view.get());
    EXPECT_EQ(section.HeaderAsText(), std::nullopt);
    EXPECT_EQ(section.FooterAsText(), std::nullopt);

    FormSection withFooter("Caption", "Footer");
    EXPECT_EQ(withFooter.FooterAsText(), "Footer");
    EXPECT_FALSE(withFooter.FooterAsView());
}

// One expected root cell: the root to draw, the cell style it should get, and its detail text. A
// std::nullopt detail is compared as an empty string.
struct RootCellCase {
    const char* name;
    std::shared_ptr<FormRoot> root;
    UITableViewCellStyle style;
    std::optional<std::string> detail;
};

// Builds a radio root whose group selects choice selected. The first row is plain text and is not
// counted, so choice 0 is "First" and choice 1 is "Second".
std::shared_ptr<FormRoot> Choices(int selected)
{
    auto root = std::make_shared<FormRoot>("Server", std::make_shared<RadioChoiceGroup>(selected));
    auto section = std::make_shared<FormSection>();
    section->AddRow(std::make_shared<TextElement>("Not a choice"));
    section->AddRow(std::make_shared<RadioElement>("First"));
    section->AddRow(std::make_shared<RadioElement>("Second"));
    root->AddSection(section);
    return root;
}

// Builds a root with a non-radio group over checkboxes and switches in two sections. Three rows
// start on (A, C and D), which is the "3" expected as its summary.
std::shared_ptr<FormRoot> Toggles()
{
    auto root = std::make_shared<FormRoot>("Options", std::make_shared<ChoiceGroup>("options"));
    auto first = std::make_shared<FormSection>();
    first->AddRow(std::make_shared<CheckboxElement>("A", true));
    first->AddRow(std::make_shared<CheckboxElement>("B", false));
    auto second = std::make_shared<FormSection>();
    second->AddRow(std::make_shared<CheckboxElement>("C", true));
    second->AddRow(std::make_shared<SwitchElement>("D", true));
    second->AddRow(std::make_shared<SwitchElement>("E", false));
    root->AddSection(first);
    root->AddSection(second);
    return root;
}

// Builds a root whose summary comes from the row at (section, row). Row 1 of section 0 is the
// switch that starts on.
std::shared_ptr<FormRoot> Summarised(int section, int row)
{
    auto root = std::make_shared<FormRoot>("Profile", section, row);
    auto rows = std::make_shared<FormSection>();
    rows->AddRow(std::make_shared<TextElement>("Name"));
    rows->AddRow(std::make_shared<SwitchElement>("Enabled", true));
    root->AddSection(rows);
    return root;
}

TEST_F(FormStructureTest, ARootRowShowsItsCaptionAndTheSummaryOfItsKind)
{
    // A summary that points past a list, or an unchosen radio index such as 7, is expected to show
    // no detail text.
    const std::vector<RootCellCase> cases = {
        { "no summary", std::make_shared<FormRoot>("Plain"), UITableViewCellStyleDefault,
            std::nullopt },
        { "chosen radio", Choices(1), UITableViewCellStyleValue1, "Second" },
        { "no radio chosen", Choices(7), UITableViewCellStyleValue1, std::nullopt },
        { "switched on", Toggles(), UITableViewCellStyleValue1, "3" },
        { "summary row", Summarised(0, 1), UITableViewCellStyleValue1,
            std::string(SwitchElement::OnText) },
        { "summary row past the end", Summarised(0, 2), UITableViewCellStyleValue1, std::nullopt },
        { "summary section past the end", Summarised(1, 0), UITableViewCellStyleValue1,
            std::nullopt },
    };
    driver.Run([&] {
        for (const RootCellCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto table = std::make_shared<UITableView>(
                CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
            // Each root makes its own cell for a fresh table, outside any shown form.
            auto cell = c.root->MakeCell(table);
            EXPECT_EQ(cell->style(), c.style);
            EXPECT_EQ(cell->reuseIdentifier(), std::string(FormRoot::RootCellKey));
            EXPECT_EQ(cell->textLabel()->text(), c.root->Caption);
            EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
            // The detail is checked only when the cell has a detail label.
            if (cell->detailTextLabel()) {
                EXPECT_EQ(cell->detailTextLabel()->text().value_or(""), c.detail.value_or(""));
            }
        }
    });
}

TEST_F(FormStructureTest, RootRowsOfBothStylesKeepTheirSummariesThroughAReload)
{
    // A reload hands every cell back before asking again, so a root row may be offered the
    // other kind of root's cell.
    auto section = std::make_shared<FormSection>();
    section->AddRow(std::make_shared<FormRoot>("Server 1"));
    section->AddRow(std::make_shared<FormRoot>("Server 2"));
    section->AddRow(Choices(0));
    auto root = std::make_shared<FormRoot>("Settings");
    root->AddSection(section);
    Show(root);
    // The second pass reads the cells after reloadData. Each plain root must again get the default
    // style, and the radio root must keep "First".
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(driver.Text(Cell(2)->detailTextLabel()), "First");
        EXPECT_EQ(Cell(0)->style(), UITableViewCellStyleDefault);
        EXPECT_EQ(Cell(1)->style(), UITableViewCellStyleDefault);
        driver.Run([&] { table->reloadData(); });
    }
    EXPECT_EQ(driver.EscapedFailures(), 0);
}

TEST_F(FormStructureTest, ChoicePathCountsOnlyRadioRowsAcrossSections)
{
    auto root = std::make_shared<FormRoot>("Choices", std::make_shared<RadioChoiceGroup>(0));
    auto first = std::make_shared<FormSection>();
    first->AddRow(std::make_shared<RadioElement>("a"));
    first->AddRow(std::make_shared<RadioElement>("b"));
    auto second = std::make_shared<FormSection>();
    second->AddRow(std::make_shared<RadioElement>("c"));
    second->AddRow(std::make_shared<RadioElement>("d"));
    second->AddRow(std::make_shared<RadioElement>("e"));
    root->AddSection(first);
    root->AddSection(second);

    // Choice numbers run over the radio rows of all sections in order: a=0, b=1, c=2, d=3, e=4. So
    // choice 3 is row 1 of section 1, and 5 or -1 have no path.
    EXPECT_EQ(root->ChoicePath(0), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(root->ChoicePath(3), NSIndexPath::indexPathForRow(1, 1));
    EXPECT_EQ(root->ChoicePath(5), std::nullopt);
    EXPECT_EQ(root->ChoicePath(-1), std::nullopt);

    // Preparing for display numbers each radio row, giving e the index 4, and leaves hasSizedRows
    // false for these rows.
    root->PrepareForDisplay();
    EXPECT_EQ(std::static_pointer_cast<RadioElement>(second->RowAt(2))->choiceIndex, 4);
    EXPECT_FALSE(root->hasSizedRows);

    // A plain ChoiceGroup made with std::nullopt ignores a selection, reports -1 and maps no
    // choice to a path.
    FormRoot plain("Plain", std::make_shared<ChoiceGroup>(std::nullopt));
    plain.SetSelectedChoice(2);
    EXPECT_EQ(plain.SelectedChoice(), -1);
    EXPECT_EQ(plain.ChoicePath(0), std::nullopt);
}

TEST_F(FormStructureTest, ASectionPutIntoASectionShowsAFixedMessage)
{
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
        FormSection section("Inner");
        // A section made into a cell shows SectionRowMessage under an empty reuse key, and each
        // call returns a new cell.
        auto cell = section.MakeCell(table);
        EXPECT_EQ(cell->textLabel()->text(), std::string(FormSection::SectionRowMessage));
        EXPECT_EQ(cell->reuseIdentifier(), std::string());
        EXPECT_NE(section.MakeCell(table), cell);
    });
}

} // namespace
