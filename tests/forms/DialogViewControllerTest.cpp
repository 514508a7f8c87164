/*
 * Checks how DialogViewController serves a FormRoot to its table. The checks cover section titles
 * and views, which data source it picks for row heights, how a nested root opens pushed and comes
 * back, refusing a null root, the navigation title, disappearance observers, and how another
 * controller is shown. The FormScreen fixture supplies the navigation controller, the dialog and
 * its table. Work on views runs inside driver.Run, followed by Settle whenever navigation has to
 * finish. CountingElement counts MakeCell calls, so a test can tell whether and how often the
 * table reloaded a row.
 */
#include "FormTestSupport.h"

#include "forms/MultilineTextElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/TextElement.h"
#include "platform/foundation/Failure.h"
#include "platform/ui/UINavigationItem.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

using DialogViewControllerTest = FormScreen;

// A text row that counts the cells it was asked for.
class CountingElement : public TextElement {
public:
    using TextElement::TextElement;
    // Counts before delegating, so every cell the table asks this row for raises the count by
    // exactly one.
    std::shared_ptr<UITableViewCell> MakeCell(const Ref<UITableView>& tableView) override
    {
        ++cellsMade;
        return TextElement::MakeCell(tableView);
    }
    int cellsMade = 0;
};

TEST_F(DialogViewControllerTest, TheTableIsAnsweredFromTheSectionsAndRows)
{
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 37));
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, 320, 51));
    auto titled = std::make_shared<FormSection>("Servers", "Five profiles");
    // A header text set on a section that has a caption does not replace it. The table still gives
    // "Servers" as the header title, and the section has no header view.
    titled->SetHeaderAsText("not shown");
    titled->AddRow(std::make_shared<TextElement>("One"));
    titled->AddRow(std::make_shared<TextElement>("Two"));
    // This section gives views instead of titles. The table takes their heights, 37 and 51, from
    // the views' frames and reports no footer title.
    auto viewed = std::make_shared<FormSection>(header, footer);
    viewed->AddRow(std::make_shared<TextElement>("Three"));
    auto root = std::make_shared<FormRoot>("Settings");
    root->AddSection(titled);
    root->AddSection(viewed);
    Show(root);

    driver.Run([&] {
        EXPECT_EQ(root->AttachedTable().Get(), table.Get());
        EXPECT_EQ(table->style(), UITableViewStyleGrouped);
        EXPECT_EQ(table->autoresizingMask(), 26u);
        ASSERT_EQ(table->numberOfSections(), 2);
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
        EXPECT_EQ(table->headerTitleForSection(0), "Servers");
        EXPECT_EQ(table->footerTitleForSection(0), "Five profiles");
        EXPECT_FALSE(table->headerViewForSection(0));
        EXPECT_EQ(table->headerViewForSection(1).Get(), header.get());
        EXPECT_EQ(table->footerViewForSection(1).Get(), footer.get());
        EXPECT_EQ(table->footerTitleForSection(1), std::nullopt);
        EXPECT_EQ(table->rectForHeaderInSection(1).size.height, 37);
        EXPECT_EQ(table->rectForFooterInSection(1).size.height, 51);

        auto source = dialog->TableSource();
        // A titled section answers the table's default height for its header and footer, while a
        // view-backed one answers its view's height.
        EXPECT_EQ(source->heightForFooterInSection(table, 0), UITableViewDefaultHeight);
        EXPECT_EQ(source->heightForHeaderInSection(table, 0), UITableViewDefaultHeight);
        EXPECT_EQ(source->heightForFooterInSection(table, 1), 51);
        EXPECT_EQ(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1))->textLabel()->text(),
            "Three");
    });
}

// A form whose rows all use the table's row height gets the plain Source, which does not answer
// heightForRowAtIndexPath, so the table uses its fixed rowHeight.
TEST_F(DialogViewControllerTest, OnlyAFormWithARowOfItsOwnHeightIsAskedForHeights)
{
    auto plain = OneSectionForm({ std::make_shared<TextElement>("A") });
    Show(plain);
    auto source = driver.Run([&] { return dialog->TableSource(); });
    EXPECT_TRUE(source->IsKindOfClass("DialogViewController+Source"));
    EXPECT_FALSE(source->IsKindOfClass("DialogViewController+SizingSource"));
    EXPECT_FALSE(source->RespondsToSelector("tableView:heightForRowAtIndexPath:"));

    // The caption is long enough that the row's own height exceeds the table's row height.
    auto tall = std::make_shared<MultilineTextElement>(
        "A caption long enough to need several lines of the grouped row's width to be read whole");
    auto sized = OneSectionForm({ std::make_shared<TextElement>("Plain"), tall });
    // Showing a root with a sized row swaps in SizingSource. Its plain rows keep rowHeight and the
    // multiline row gets the height it computes.
    driver.Run([&] { dialog->SetShownRoot(sized); });
    driver.Run([&] {
        auto sizing = dialog->TableSource();
        EXPECT_TRUE(sizing->IsKindOfClass("DialogViewController+SizingSource"));
        EXPECT_TRUE(sizing->RespondsToSelector("tableView:heightForRowAtIndexPath:"));
        EXPECT_EQ(sized->AttachedTable().Get(), table.Get());
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height,
            table->rowHeight());
        float own = tall->RowHeight(table, NSIndexPath::indexPathForRow(1, 0));
        EXPECT_GT(own, table->rowHeight());
        EXPECT_EQ(
            table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, own);
    });
}

// The source is chosen when the form is loaded. Reloading only the table keeps the plain Source
// after a sized row is added, and ReloadForm then picks SizingSource.
TEST_F(DialogViewControllerTest, ASizedRowAddedLaterCountsFromTheNextFormReload)
{
    auto section = std::make_shared<FormSection>();
    section->AddRow(std::make_shared<TextElement>("A"));
    auto root = std::make_shared<FormRoot>("Form");
    root->AddSection(section);
    Show(root);
    driver.Run([&] {
        section->AddRow(std::make_shared<MultilineTextElement>("B"));
        table->reloadData();
        EXPECT_FALSE(dialog->TableSource()->IsKindOfClass("DialogViewController+SizingSource"));
        dialog->ReloadForm();
        EXPECT_TRUE(dialog->TableSource()->IsKindOfClass("DialogViewController+SizingSource"));
    });
}

// A root built with a RadioChoiceGroup shows the chosen radio's caption as its detail text.
// Tapping it pushes a new DialogViewController for that root, which keeps its back button and
// takes the root's caption as its title.
TEST_F(DialogViewControllerTest, ARootRowOpensItsFormPushedAndComingBackReloadsOnce)
{
    auto counting = std::make_shared<CountingElement>("Counted");
    auto choices = std::make_shared<FormRoot>("Server", std::make_shared<RadioChoiceGroup>(0));
    auto choiceRows = std::make_shared<FormSection>();
    choiceRows->AddRow(std::make_shared<RadioElement>("First"));
    choiceRows->AddRow(std::make_shared<RadioElement>("Second"));
    choices->AddSection(choiceRows);
    auto root = OneSectionForm({ counting, choices });
    Show(root, false);

    // The top dialog hides the back button and takes the caption "Form" as its title when it
    // appears.
    driver.Run([&] { dialog->viewWillAppear(false); });
    EXPECT_TRUE(driver.Run([&] { return dialog->navigationItem()->hidesBackButton(); }));
    EXPECT_EQ(driver.Run([&] { return dialog->navigationItem()->title(); }), "Form");
    EXPECT_EQ(driver.Text(Cell(1)->detailTextLabel()), "First");

    TapRow(1);
    auto nested = driver.Run([&] { return nav->topViewController().As<DialogViewController>(); });
    ASSERT_TRUE(nested);
    EXPECT_NE(nested.Get(), dialog.get());
    EXPECT_EQ(nested->ShownRoot(), choices);
    EXPECT_TRUE(nested->IsPushed());
    EXPECT_FALSE(driver.Run([&] { return nested->navigationItem()->hidesBackButton(); }));
    EXPECT_EQ(driver.Run([&] { return nested->navigationItem()->title(); }), "Server");

    driver.TapRow(nested->FormTable(), NSIndexPath::indexPathForRow(1, 0));
    // Read after choosing Second in the nested form, so only the reload on coming back is counted.
    int before = counting->cellsMade;
    driver.PressBack(nav);
    driver.Settle();
    EXPECT_EQ(driver.Run([&] { return nav->topViewController().Get(); }), dialog.get());
    // Returning reloads the outer form once, which makes the counted row's cell again and redraws
    // the choice row's detail as "Second".
    EXPECT_EQ(counting->cellsMade, before + 1);
    EXPECT_EQ(driver.Text(Cell(1)->detailTextLabel()), "Second");

    // A later viewWillAppear with nothing changed does not reload again, so the count stays at one
    // above before.
    driver.Run([&] { dialog->viewWillAppear(false); });
    EXPECT_EQ(counting->cellsMade, before + 1);
}

// Setting the root already shown changes nothing: the source object is the same and no cell is
// remade. A null root throws a Failure of kind ArgumentNone and leaves the shown root in place.
TEST_F(DialogViewControllerTest, GivingTheSameRootAgainChangesNothingAndNoRootIsRefused)
{
    auto counting = std::make_shared<CountingElement>("Counted");
    auto root = OneSectionForm({ counting });
    Show(root);
    driver.Run([&] {
        auto source = dialog->TableSource();
        int made = counting->cellsMade;
        dialog->SetShownRoot(root);
        EXPECT_EQ(dialog->TableSource(), source);
        EXPECT_EQ(counting->cellsMade, made);
        try {
            dialog->SetShownRoot(nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::ArgumentNone);
        }
        EXPECT_EQ(dialog->ShownRoot(), root);
    });
}

// With no caption, viewWillAppear leaves the title the navigation item already had.
TEST_F(DialogViewControllerTest, ARootWithoutCaptionLeavesTheTitleAlone)
{
    auto root = std::make_shared<FormRoot>(std::nullopt);
    root->AddSection(std::make_shared<FormSection>());
    Show(root);
    driver.Run([&] {
        dialog->navigationItem()->setTitle("Before");
        dialog->viewWillAppear(false);
        EXPECT_EQ(dialog->navigationItem()->title(), "Before");
    });
}

// The handler runs on each disappearance, both when the nested form is pushed over the dialog and
// when the dialog is popped back to home. When it runs, the navigation controller's top is already
// the new screen, and the sender is the dialog each time.
TEST_F(DialogViewControllerTest, ObserversHearEveryDisappearanceAndSeeTheNewTopScreen)
{
    auto nestedRoot = OneSectionForm({ std::make_shared<TextElement>("Inner") });
    auto root = OneSectionForm({ nestedRoot });
    Show(root);
    std::vector<const UIViewController*> tops;
    std::vector<const DialogViewController*> senders;
    // The returned id is the handle RemoveDisappearing needs later.
    auto id = driver.Run([&] {
        return dialog->AddDisappearing([&](const auto& sender, const DisappearingEventArgs&) {
            senders.push_back(sender.get());
            tops.push_back(nav->topViewController().Get());
        });
    });

    TapRow(0);
    driver.Settle();
    const UIViewController* nested = driver.Run([&] { return nav->topViewController().Get(); });
    driver.PressBack(nav);
    driver.Settle();
    driver.PressBack(nav);
    driver.Settle();
    EXPECT_EQ(tops, (std::vector<const UIViewController*> { nested, home.get() }));
    EXPECT_EQ(senders, (std::vector<const DialogViewController*> { dialog.get(), dialog.get() }));

    driver.Run([&] {
        // With the handler removed, pushing and popping the dialog again records nothing, so tops
        // stays at two entries.
        dialog->RemoveDisappearing(id);
        nav->pushViewController(dialog, false);
        nav->popViewControllerAnimated(false);
    });
    EXPECT_EQ(tops.size(), 2u);
}

// A navigation controller given to ShowController is presented modally over the dialog rather than
// pushed, so the stack's top stays the dialog.
TEST_F(DialogViewControllerTest, ANavigationControllerIsPresentedInsteadOfPushed)
{
    Show(OneSectionForm({ std::make_shared<TextElement>("A") }));
    auto modal = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    driver.Run([&] { dialog->ShowController(modal); });
    driver.Settle();
    EXPECT_EQ(driver.Run([&] { return nav->topViewController().Get(); }), dialog.get());
    EXPECT_EQ(driver.Run([&] { return dialog->modalViewController().Get(); }), modal.get());

    // Without a navigation controller any screen is presented.
    auto alone = std::make_shared<DialogViewController>(OneSectionForm({}));
    auto screen = std::make_shared<UIViewController>();
    driver.Run([&] {
        alone->view();
        alone->ShowController(screen);
    });
    EXPECT_EQ(driver.Run([&] { return alone->modalViewController().Get(); }), screen.get());
}

} // namespace
