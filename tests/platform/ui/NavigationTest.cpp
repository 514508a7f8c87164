/*
 * Tests the lifecycle calls of a navigation controller: their order on push, pop, modal present
 * and dismiss, that nothing happens at the root, and that a popped list level is freed. Screen
 * appends each call to a shared log and records the navigation state it sees during the call.
 * NavigationFixture builds a navigation controller with screen A as root and loads its view before
 * each test.
 */
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Records its lifecycle calls, with the top controller its navigation controller names at the
// time of each call.
class Screen : public UIViewController {
public:
    Screen(std::string name, std::vector<std::string>& log)
        : name(std::move(name))
        , log(log)
    {
    }
    void viewWillAppear(bool) override { Note("willAppear"); }
    void viewDidAppear(bool) override { Note("didAppear"); }
    void viewWillDisappear(bool) override { Note("willDisappear"); }
    void viewDidDisappear(bool) override { Note("didDisappear"); }

    // Lets a test check that the new top is already set when the old screen hears it will
    // disappear.
    const UIViewController* topSeen = nullptr; // top controller inside the last viewWillDisappear
    // Overwritten on each did-disappear; it stays true until then.
    bool hadNavigationInDidDisappear = true;

private:
    void Note(const char* what)
    {
        log.push_back(name + " " + what);
        auto nav = navigationController();
        if (std::string(what) == "willDisappear" && nav)
            topSeen = nav->topViewController().Get();
        if (std::string(what) == "didDisappear")
            hadNavigationInDidDisappear = static_cast<bool>(nav);
    }
    std::string name;
    // A reference into the fixture's log, which must outlive the screen.
    std::vector<std::string>& log;
};

struct NavigationFixture : testing::Test {
    UITestDriver driver;
    std::vector<std::string> log;
    std::shared_ptr<Screen> a = std::make_shared<Screen>("A", log);
    std::shared_ptr<Screen> b = std::make_shared<Screen>("B", log);
    Ref<UINavigationController> nav = driver.Run([&] {
        auto n = std::make_shared<UINavigationController>(a);
        // Loads the navigation controller's view up front, before any test pushes or presents.
        n->view();
        return Ref<UINavigationController>(n);
    });
};

TEST_F(NavigationFixture, PushAndPopCallTheLifecycleInOrderAndTopIsAlreadyTheNewScreen)
{
    // Animated: the will calls run inside the push and the did calls come later, hence the WaitFor
    // on the log size.
    driver.Run([&] { nav->pushViewController(b, true); });
    EXPECT_EQ(log, (std::vector<std::string> { "A willDisappear", "B willAppear" }));
    EXPECT_EQ(a->topSeen, b.get());
    EXPECT_EQ(nav->topViewController().Get(), b.get()); // from the test's thread
    ASSERT_TRUE(driver.WaitFor([&] { return log.size() == 4; }));
    EXPECT_EQ(log[2], "A didDisappear");
    EXPECT_EQ(log[3], "B didAppear");
    // A pushed-over screen stays in the stack, so it still has its navigation controller.
    EXPECT_TRUE(a->hadNavigationInDidDisappear);

    log.clear();
    // Popping removes B before its did-disappear, so that call sees no navigation controller.
    driver.PressBack(nav);
    EXPECT_EQ(log, (std::vector<std::string> { "B willDisappear", "A willAppear" }));
    EXPECT_EQ(b->topSeen, a.get());
    EXPECT_EQ(nav->visibleViewController().Get(), a.get());
    driver.Settle();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "B willDisappear", "A willAppear", "B didDisappear", "A didAppear" }));
    EXPECT_FALSE(b->hadNavigationInDidDisappear);
    EXPECT_FALSE(driver.Run([&] { return b->navigationController(); }));
}

TEST_F(NavigationFixture, BackAndPopToRootDoNothingAtTheRoot)
{
    // At the root, back and pop-to-root change nothing and call no lifecycle method.
    driver.PressBack(nav);
    driver.Run([&] { EXPECT_TRUE(nav->popToRootViewControllerAnimated(true).empty()); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationFixture, ModalPresentAndDismissTreatTheCoveredScreenAsTheOneBelow)
{
    auto m = std::make_shared<Screen>("M", log);
    // Not animated, so all four calls arrive within the present; the modal is visible while A
    // stays top of the stack.
    driver.Run([&] { nav->presentModalViewController(m, false); });
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "A willDisappear", "M willAppear", "A didDisappear", "M didAppear" }));
    EXPECT_EQ(nav->visibleViewController().Get(), m.get());
    EXPECT_EQ(nav->topViewController().Get(), a.get());

    log.clear();
    driver.Run([&] {
        nav->dismissModalViewControllerAnimated(true);
        nav->dismissModalViewControllerAnimated(true); // nothing presented any more: harmless
    });
    // Settle lets the animated dismissal finish before the log is compared; M ends with no parent.
    driver.Settle();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "M willDisappear", "A willAppear", "M didDisappear", "A didAppear" }));
    EXPECT_EQ(nav->visibleViewController().Get(), a.get());
    EXPECT_FALSE(driver.Run([&] { return m->parentViewController(); }));
}

// A list level as the program builds one: the screen owns its data source and delegate, which
// point back at the screen weakly; the table holds them too.
class LevelSource : public UITableViewSource {
public:
    // Weak, so the source does not keep its screen alive.
    std::weak_ptr<UIViewController> screen;
    int numberOfRowsInSection(const Ref<UITableView>&, int) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath&) override
    {
        return std::make_shared<UITableViewCell>();
    }
};

class Level : public UIViewController {
public:
    std::shared_ptr<LevelSource> source;
    std::shared_ptr<UITableView> table;
    void loadView() override
    {
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStylePlain);
        setView(table);
    }
    // Only a popped level lacks a navigation controller here; a level that is merely covered keeps
    // its table and source.
    void viewDidDisappear(bool) override
    {
        // Popped: drop what the level holds itself, as the program's list screens do.
        if (!navigationController()) {
            source.reset();
            table.reset();
        }
    }
};

TEST_F(NavigationFixture, APoppedLevelIsFreedWithItsTableDataSourceAndDelegate)
{
    std::weak_ptr<Level> level;
    std::weak_ptr<UITableView> table;
    std::weak_ptr<LevelSource> source;
    driver.Run([&] {
        auto l = std::make_shared<Level>();
        l->view();
        l->source = std::make_shared<LevelSource>();
        l->source->screen = l;
        l->table->setDataSource(l->source);
        l->table->setDelegate(l->source);
        l->table->reloadData();
        level = l;
        table = l->table;
        source = l->source;
        nav->pushViewController(l, true);
    });
    driver.Settle();
    driver.PressBack(nav);
    driver.Settle();
    // All three expire only if nothing outside the stack still holds them once the level is popped
    // and settled.
    EXPECT_TRUE(level.expired());
    EXPECT_TRUE(table.expired());
    EXPECT_TRUE(source.expired());
}

} // namespace
