/*
 * Shows a FormRoot as a grouped table. loadView creates the table and attaches a Source, or a
 * SizingSource when the root has sized rows, which reads sections, rows, headers and footers from
 * the root it captured. A row tap reaches the element's OnRowSelected with this controller, and
 * the element can open further screens through ShowController; doing so sets needsReload, so the
 * next viewWillAppear reloads the table. SetShownRoot and ReloadForm attach a new source.
 * Observers added with AddDisappearing run on each viewWillDisappear.
 */
#include "forms/DialogViewController.h"

#include "forms/IRowHeightElement.h"
#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

// Flexible width, top margin and height.
constexpr unsigned FormTableResizing = 26;

} // namespace

const ClassInfo& DialogViewController::StaticClass()
{
    // Registers the controller with the runtime under this class name and maps each selector to
    // its method, so the view life-cycle calls reach them.
    static const ClassInfo& info
        = ClassBuilder<DialogViewController, UITableViewController>("DialogViewController")
              .NoFactory()
              .Selector("loadView", &DialogViewController::loadView)
              .Selector("viewWillAppear:", &DialogViewController::viewWillAppear)
              .Selector("viewWillDisappear:", &DialogViewController::viewWillDisappear)
              .Register();
    return info;
}

const ClassInfo& DialogViewController::Source::StaticClass()
{
    // The table asks its data source and delegate through these selectors; each one maps to the
    // method with the same role below.
    static const ClassInfo& info
        = ClassBuilder<Source, UITableViewSource>("DialogViewController+Source")
              .NoFactory()
              .Selector("tableView:numberOfRowsInSection:", &Source::numberOfRowsInSection)
              .Selector("numberOfSectionsInTableView:", &Source::numberOfSectionsInTableView)
              .Selector("tableView:titleForHeaderInSection:", &Source::titleForHeaderInSection)
              .Selector("tableView:titleForFooterInSection:", &Source::titleForFooterInSection)
              .Selector("tableView:cellForRowAtIndexPath:", &Source::cellForRowAtIndexPath)
              .Selector("tableView:didSelectRowAtIndexPath:", &Source::didSelectRowAtIndexPath)
              .Selector("tableView:viewForHeaderInSection:", &Source::viewForHeaderInSection)
              .Selector("tableView:heightForHeaderInSection:", &Source::heightForHeaderInSection)
              .Selector("tableView:viewForFooterInSection:", &Source::viewForFooterInSection)
              .Selector("tableView:heightForFooterInSection:", &Source::heightForFooterInSection)
              .Register();
    return info;
}

const ClassInfo& DialogViewController::SizingSource::StaticClass()
{
    // Only this subclass adds the row-height selector, so a table with a plain Source keeps the
    // table's own row height.
    static const ClassInfo& info
        = ClassBuilder<SizingSource, Source>("DialogViewController+SizingSource")
              .NoFactory()
              .Selector(
                  "tableView:heightForRowAtIndexPath:", &SizingSource::heightForRowAtIndexPath)
              .Register();
    return info;
}

DialogViewController::DialogViewController(std::shared_ptr<FormRoot> root, bool pushed)
    : shownRoot(std::move(root))
    , tableStyle(UITableViewStyleGrouped)
    , isPushed(pushed)
{
    // A null root is accepted here; Root() throws only when the root is first needed.
    if (shownRoot)
        shownRoot->PrepareForDisplay();
}

DialogViewController::ObserverId DialogViewController::AddDisappearing(Observer observer)
{
    // Ids count up from 1, one for each added observer.
    disappearing.emplace_back(++lastObserverId, std::move(observer));
    return lastObserverId;
}

void DialogViewController::RemoveDisappearing(ObserverId id)
{
    // Removing an id that is not present, or removing it twice, does nothing.
    std::erase_if(disappearing, [id](const auto& entry) { return entry.first == id; });
}

void DialogViewController::SetShownRoot(std::shared_ptr<FormRoot> root)
{
    // Setting the same root again causes no reload.
    if (root == shownRoot)
        return;
    if (!root)
        throw Failure(FailureKind::ArgumentNone, "a form needs a root to show");
    shownRoot = std::move(root);
    // formTable may still be null before loadView; ReloadForm then only prepares the root, and
    // loadView hands the table over later.
    shownRoot->SetAttachedTable(formTable);
    ReloadForm();
}

void DialogViewController::ShowController(const std::shared_ptr<UIViewController>& controller)
{
    // The shown screen may change the rows' values, so the next viewWillAppear reloads the table.
    needsReload = true;
    Ref<UINavigationController> navigation = parentViewController().As<UINavigationController>();
    // A navigation controller cannot be pushed onto another one, so it is presented modally; any
    // controller is also presented modally when this form has no navigation parent.
    if (navigation && !std::dynamic_pointer_cast<UINavigationController>(controller)) {
        navigation->pushViewController(controller, true);
        return;
    }
    presentModalViewController(controller, true);
}

void DialogViewController::ReloadForm()
{
    Root().PrepareForDisplay();
    if (formTable) {
        // A new source is attached because the old one still holds the previous root, and the
        // root's hasSizedRows may have changed.
        AttachSource();
        formTable->reloadData();
    }
    needsReload = false;
}

FormRoot& DialogViewController::Root() const
{
    if (!shownRoot)
        throw Failure(FailureKind::UsedNothing, "the form has no root");
    return *shownRoot;
}

void DialogViewController::AttachSource()
{
    if (!shownRoot)
        return;
    auto self = SharedAs<DialogViewController>();
    // A source reads the root when it is constructed, so one made here reflects the current root;
    // it is kept in tableSource.
    tableSource = shownRoot->hasSizedRows ? std::make_shared<SizingSource>(self)
                                          : std::make_shared<Source>(self);
    formTable->setDataSource(tableSource);
    formTable->setDelegate(tableSource);
}

void DialogViewController::loadView()
{
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().bounds(), tableStyle);
    table->setAutoresizingMask(FormTableResizing);
    table->setAutoresizesSubviews(true);
    formTable = table;
    AttachSource();
    setView(table);
    if (shownRoot)
        shownRoot->SetAttachedTable(formTable);
    // Our table loads its rows only when asked to; the form must show them when it first
    // appears.
    table->reloadData();
}

void DialogViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    // Throws when no root is set, before the navigation item is touched.
    Root().PrepareForDisplay();
    // A form constructed as pushed keeps its back button; any other form hides it.
    navigationItem()->setHidesBackButton(!isPushed);
    if (shownRoot->Caption)
        navigationItem()->setTitle(shownRoot->Caption);
    if (needsReload) {
        formTable->reloadData();
        needsReload = false;
    }
}

void DialogViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (disappearing.empty())
        return;
    auto self = SharedAs<DialogViewController>();
    // The loop runs over a copy, so an observer that adds or removes observers affects only the
    // next disappearance.
    auto observers = disappearing;
    for (const auto& entry : observers)
        entry.second(self, DisappearingEventArgs {});
}

// The table source.

DialogViewController::Source::Source(const std::shared_ptr<DialogViewController>& owner)
    : owner(owner)
    , shownRoot(owner->ShownRoot())
{
}

const FormSection& DialogViewController::Source::SectionAt(int section) const
{
    // Sections come from the root captured at construction, not from the controller's current
    // root.
    return *shownRoot->SectionAt(section);
}

const std::shared_ptr<FormElement>& DialogViewController::Source::RowAt(
    const NSIndexPath& indexPath) const
{
    return SectionAt(indexPath.section).RowAt(indexPath.row);
}

int DialogViewController::Source::numberOfRowsInSection(const Ref<UITableView>&, int section)
{
    return SectionAt(section).RowCount();
}

int DialogViewController::Source::numberOfSectionsInTableView(const Ref<UITableView>&)
{
    return shownRoot->SectionCount();
}

std::optional<std::string> DialogViewController::Source::titleForHeaderInSection(
    const Ref<UITableView>&, int section)
{
    return SectionAt(section).Caption;
}

std::optional<std::string> DialogViewController::Source::titleForFooterInSection(
    const Ref<UITableView>&, int section)
{
    return SectionAt(section).FooterAsText();
}

std::shared_ptr<UITableViewCell> DialogViewController::Source::cellForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    // Each call asks the element for a fresh cell, so values changed since the last display appear
    // after a reload.
    return RowAt(indexPath)->MakeCell(tableView);
}

void DialogViewController::Source::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    auto dialog = owner.lock();
    // The source holds the controller only weakly, and a row's tap handling needs it, so a missing
    // controller is an error.
    if (!dialog)
        throw Failure(FailureKind::UsedNothing, "the form's controller is gone");
    // The row may go away while it handles the tap.
    std::shared_ptr<FormElement> row = RowAt(indexPath);
    row->OnRowSelected(*dialog, tableView, indexPath);
}

std::shared_ptr<UIView> DialogViewController::Source::viewForHeaderInSection(
    const Ref<UITableView>&, int section)
{
    return SectionAt(section).HeaderAsView().Shared();
}

CGFloat DialogViewController::Source::heightForHeaderInSection(const Ref<UITableView>&, int section)
{
    Ref<UIView> view = SectionAt(section).HeaderAsView();
    // A section without a header view gets the table's default height.
    return view ? view->frame().size.height : UITableViewDefaultHeight;
}

std::shared_ptr<UIView> DialogViewController::Source::viewForFooterInSection(
    const Ref<UITableView>&, int section)
{
    return SectionAt(section).FooterAsView().Shared();
}

CGFloat DialogViewController::Source::heightForFooterInSection(const Ref<UITableView>&, int section)
{
    Ref<UIView> view = SectionAt(section).FooterAsView();
    // Footers follow the same rule: the view's own frame height, or the default when there is no
    // view.
    return view ? view->frame().size.height : UITableViewDefaultHeight;
}

CGFloat DialogViewController::SizingSource::heightForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    // Elements implementing IRowHeightElement size their own rows; every other row gets the
    // table's uniform rowHeight.
    if (auto* sized = dynamic_cast<IRowHeightElement*>(RowAt(indexPath).get()))
        return sized->RowHeight(tableView, indexPath);
    return tableView->rowHeight();
}
