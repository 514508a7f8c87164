#pragma once

#include "forms/FormRoot.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What Disappearing passes besides the sender; it carries nothing.
struct DisappearingEventArgs { };

// Shows one form root as a grouped table screen. The table is answered from the root's sections
// and rows by a table source the controller keeps; the screen reloads once when it comes back
// from a screen it opened, and tells its observers whenever it is about to leave the screen
// (also when it only goes under a screen it pushed). The controller does not release its root.
// Main thread only.
class DialogViewController : public platform::UITableViewController {
    CALYXO_OBJECT
public:
    using Observer = std::function<void(
        const std::shared_ptr<DialogViewController>& sender, const DisappearingEventArgs& args)>;
    using ObserverId = std::uint64_t;

    // Answers every table question but row heights.
    class Source : public platform::UITableViewSource {
        CALYXO_OBJECT
    public:
        explicit Source(const std::shared_ptr<DialogViewController>& owner);

        int numberOfRowsInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        int numberOfSectionsInTableView(
            const platform::Ref<platform::UITableView>& tableView) override;
        std::optional<std::string> titleForHeaderInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        std::optional<std::string> titleForFooterInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
            const platform::Ref<platform::UITableView>& tableView,
            const platform::NSIndexPath& indexPath) override;
        void didSelectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
            const platform::NSIndexPath& indexPath) override;
        std::shared_ptr<platform::UIView> viewForHeaderInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        platform::CGFloat heightForHeaderInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        std::shared_ptr<platform::UIView> viewForFooterInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;
        platform::CGFloat heightForFooterInSection(
            const platform::Ref<platform::UITableView>& tableView, int section) override;

    protected:
        const FormSection& SectionAt(int section) const;
        const std::shared_ptr<FormElement>& RowAt(const platform::NSIndexPath& indexPath) const;

        // The table holds the source and the controller holds the table: the way back is weak.
        std::weak_ptr<DialogViewController> owner;
        std::shared_ptr<FormRoot> shownRoot;
    };

    // Also gives rows of their own height (IRowHeightElement) that height, every other row the
    // table's row height.
    class SizingSource : public Source {
        CALYXO_OBJECT
    public:
        using Source::Source;

        platform::CGFloat heightForRowAtIndexPath(
            const platform::Ref<platform::UITableView>& tableView,
            const platform::NSIndexPath& indexPath) override;
    };

    // Prepares the root for display. pushed: opened by another form, so the back button shows.
    explicit DialogViewController(std::shared_ptr<FormRoot> root, bool pushed = false);

    ObserverId AddDisappearing(Observer observer);
    void RemoveDisappearing(ObserverId id);

    const std::shared_ptr<FormRoot>& ShownRoot() const { return shownRoot; }
    // Shows another root in the same table, reloaded; none is an argument-none failure.
    void SetShownRoot(std::shared_ptr<FormRoot> root);

    // Shows a screen a row opens: pushed on this form's navigation controller when there is one
    // and the screen is no navigation controller itself, otherwise presented modally. The table
    // reloads when this form comes back.
    void ShowController(const std::shared_ptr<platform::UIViewController>& controller);
    // Prepares the root again and gives the table a fresh source and a reload.
    void ReloadForm();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool IsPushed() const { return isPushed; }
    const platform::Ref<platform::UITableView>& FormTable() const { return formTable; }
    const std::shared_ptr<Source>& TableSource() const { return tableSource; }

private:
    // The root, or a used-nothing failure without one.
    FormRoot& Root() const;
    void AttachSource();

    platform::Ref<platform::UITableView> formTable;
    std::shared_ptr<FormRoot> shownRoot;
    std::shared_ptr<Source> tableSource;
    std::vector<std::pair<ObserverId, Observer>> disappearing;
    ObserverId lastObserverId = 0;
    platform::UITableViewStyle tableStyle;
    bool isPushed;
    bool needsReload = false;
};
