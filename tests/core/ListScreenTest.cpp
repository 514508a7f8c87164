/*
 * Registers an owner class under the name "ViewControllerForList" with four typed outlets, then
 * loads the "ListScreen" interface file once for each of two owners inside the UI test driver. It
 * checks that each outlet, and the inherited "view", is connected, has the expected class and is a
 * different object for each owner. It also checks the starting layout: a hidden overlay under the
 * root view, and a table 416 points high.
 */
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Stands in for the browse list's controller: the same name and outlets, nothing more.
class ListScreenOwner : public UIViewController {
    CALYXO_OBJECT
};

const ClassInfo& ListScreenOwner::StaticClass()
{
    // The function-local static runs the builder on the first call only; later calls return the
    // same registered info.
    static const ClassInfo& info
        = ClassBuilder<ListScreenOwner, UIViewController>("ViewControllerForList")
              .Outlet<UILabel>("darkOverlay1")
              .Outlet<UITableView>("tbl1")
              .Outlet<UIView>("view1")
              .Outlet<UIActivityIndicatorView>("waitIcon1")
              .Register();
    return info;
}

TEST(ListScreenTest, EveryOwnerGetsItsOwnScreenWithAllFiveOutlets)
{
    UITestDriver driver;
    // Registers the owner class before the run, so the loader can resolve the name when the file
    // is loaded.
    ListScreenOwner::StaticClass();
    driver.Run([] {
        RegisterPlatformClasses();
        auto first = std::make_shared<ListScreenOwner>();
        auto second = std::make_shared<ListScreenOwner>();
        LoadInterfaceFile("ListScreen", first);
        LoadInterfaceFile("ListScreen", second);

        // "view" is not declared above, so it comes from UIViewController; the other four must
        // match the builder's outlets by name and class.
        const std::vector<std::pair<std::string, std::string>> outlets = {
            { "darkOverlay1", "UILabel" },
            { "tbl1", "UITableView" },
            { "view1", "UIView" },
            { "waitIcon1", "UIActivityIndicatorView" },
            { "view", "UIView" },
        };
        for (const auto& [name, className] : outlets) {
            Ref<Object> connected = first->Outlet(name);
            ASSERT_TRUE(connected) << name << " is not connected";
            EXPECT_TRUE(connected->IsKindOfClass(className)) << name;
            // Two loads must build two separate object trees; a cached or shared tree would fail
            // here.
            EXPECT_NE(connected, second->Outlet(name)) << name << " is shared by two owners";
        }
        // The table fills the screen under its overlay, which starts hidden.
        auto root = first->Outlet<UIView>("view");
        auto overlay = first->Outlet<UILabel>("darkOverlay1");
        EXPECT_TRUE(overlay->isHidden());
        EXPECT_EQ(overlay->superview(), root);
        EXPECT_EQ(first->Outlet<UITableView>("tbl1")->frame().size.height, 416);
        // The "view" outlet and view() must be the same object, so the root the file connects is
        // the one the controller shows.
        EXPECT_EQ(first->view(), root);
    });
}

} // namespace
