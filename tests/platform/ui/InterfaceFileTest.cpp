/*
 * Tests loading interface files: one list file connecting the outlets of two separate owners, and
 * load failures that name the file, line and outlet. It also covers properties and nesting parsed
 * from text written to a temporary file. TestListScreen declares the outlets the list file may
 * connect. FailureText runs a call on the driver and returns the text and kind of the Failure it
 * throws.
 */
#include "platform/ui/InterfaceFile.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"

#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace platform;

namespace {

class TestListScreen : public UIViewController {
    CALYXO_OBJECT
public:
    // Passes "ListScreen" as the interface name, which is loaded for each instance below.
    TestListScreen()
        : UIViewController(std::string("ListScreen"), nullptr)
    {
    }
};

const ClassInfo& TestListScreen::StaticClass()
{
    // Declares, with its expected class, each outlet the file may connect; view1 is declared, but
    // the file leaves it unconnected.
    static const ClassInfo& info = ClassBuilder<TestListScreen, UIViewController>("TestListScreen")
                                       .Outlet<UILabel>("darkOverlay1")
                                       .Outlet<UITableView>("tbl1")
                                       .Outlet<UIView>("view1")
                                       .Outlet<UIActivityIndicatorView>("waitIcon1")
                                       .Outlet<UIView>("view")
                                       .Register();
    return info;
}

// Returns the text of a thrown Failure and stores its kind; when nothing is thrown it returns an
// empty string and leaves kind unchanged.
std::string FailureText(UITestDriver& driver, const std::function<void()>& call, FailureKind& kind)
{
    try {
        driver.Run(call);
    } catch (const Failure& failure) {
        kind = failure.Kind();
        return failure.what();
    }
    return "";
}

TEST(InterfaceFiles, OneListFileLoadedForTwoOwnersConnectsEachOwnersOutlets)
{
    UITestDriver driver;
    RegisterClasses<TestListScreen>();
    auto first = std::make_shared<TestListScreen>();
    auto second = std::make_shared<TestListScreen>();
    driver.Run([&] {
        first->loadView(); // explicitly, as list screens do to connect their outlets
        second->view(); // or on first use
    });
    driver.Run([&] {
        // Each owner gets its own table, label and indicator from the same file, so the outlets of
        // the two screens must differ.
        for (const auto& screen : { first, second }) {
            Ref<UITableView> table = screen->Outlet<UITableView>("tbl1");
            ASSERT_TRUE(table);
            EXPECT_EQ(table->rowHeight(), 50);
            EXPECT_EQ(table->superview().Get(), screen->view().Get());
            EXPECT_TRUE(screen->Outlet<UILabel>("darkOverlay1")->isHidden());
            EXPECT_TRUE(screen->Outlet<UIActivityIndicatorView>("waitIcon1"));
            EXPECT_FALSE(screen->Outlet("view1")) << "left unconnected";
        }
        EXPECT_NE(first->Outlet("tbl1").Get(), second->Outlet("tbl1").Get());
        EXPECT_NE(first->view().Get(), second->view().Get());
    });
    // The indicator is centred in the 320 by 416 view: (320 - 20) / 2 = 150 and (416 - 20) / 2 =
    // 198.
    EXPECT_EQ(driver.DumpViewTree(driver.Run([&] { return first->view(); })),
        "UIView (0, 0, 320, 416)\n"
        "  UITableView (0, 0, 320, 416)\n"
        "  UILabel (0, 0, 320, 416) hidden\n"
        "  UIActivityIndicatorView (150, 198, 20, 20) hidden\n");
}

TEST(InterfaceFiles, AnOutletTheOwnerDoesNotDeclareFailsNamingFileLineAndOutlet)
{
    UITestDriver driver;
    RegisterClasses<TestListScreen>();
    auto owner = std::make_shared<TestListScreen>();
    FailureKind kind = FailureKind::General;
    std::string text = FailureText(
        driver, [&] { LoadInterfaceFile("UndeclaredOutlet", owner); }, kind);
    // An outlet the owner does not declare is an invalid operation, and one of the wrong class is
    // an invalid cast. Both messages name the file with its line and the outlet.
    EXPECT_EQ(kind, FailureKind::InvalidOperation);
    EXPECT_NE(text.find("UndeclaredOutlet.xml:7:"), std::string::npos) << text;
    EXPECT_NE(text.find("tbl2"), std::string::npos) << text;

    text = FailureText(
        driver, [&] { LoadInterfaceFile("WrongClassOutlet", owner); }, kind);
    EXPECT_EQ(kind, FailureKind::InvalidCast);
    EXPECT_NE(text.find("WrongClassOutlet.xml:7:"), std::string::npos) << text;
    EXPECT_NE(text.find("tbl1"), std::string::npos) << text;

    // The list file insists on its owner's class.
    auto plain = std::make_shared<UIViewController>();
    text = FailureText(
        driver, [&] { LoadInterfaceFile("ListScreen", plain); }, kind);
    EXPECT_EQ(kind, FailureKind::InvalidCast);
    EXPECT_NE(text.find("ListScreen.xml:4:"), std::string::npos) << text;
}

TEST(InterfaceFiles, PropertiesAndNestingFromText)
{
    UITestDriver driver;
    // The process id in the name keeps concurrent runs from sharing one file.
    auto path = std::filesystem::temp_directory_path()
        / ("calyxo-ui-" + std::to_string(getpid()) + ".xml");
    auto write = [&](const std::string& text) { std::ofstream(path) << text; };
    write(R"(<interface>
  <object class="UIToolbar" id="bar" frame="0 436 320 44">
    <object class="UIBarButtonItem" id="play" title="Play" enabled="false"/>
  </object>
  <object class="UITextField" id="field" placeholder="Artist" returnKeyType="4" secureTextEntry="true"/>
</interface>)");
    driver.Run([&] {
        // Loaded with no owner. The nested button item becomes the toolbar's only item, and the
        // attributes set its title, enabled state, return key and secure entry.
        auto objects = LoadInterfaceFileAtPath(path, nullptr);
        ASSERT_EQ(objects.topLevelObjects.size(), 2u);
        auto bar = std::dynamic_pointer_cast<UIToolbar>(objects.byId.at("bar"));
        ASSERT_EQ(bar->items().size(), 1u);
        EXPECT_EQ(bar->items()[0]->title(), "Play");
        EXPECT_FALSE(bar->items()[0]->isEnabled());
        auto field = std::dynamic_pointer_cast<UITextField>(objects.byId.at("field"));
        EXPECT_EQ(field->returnKeyType(), UIReturnKeyNext);
        EXPECT_TRUE(field->isSecureTextEntry());
    });
    write("<interface>\n  <object class=\"UILabel\" frame=\"0 0 10\"/>\n</interface>");
    FailureKind kind = FailureKind::General;
    std::string text = FailureText(
        driver, [&] { LoadInterfaceFileAtPath(path, nullptr); }, kind);
    EXPECT_EQ(kind, FailureKind::Format);
    EXPECT_NE(text.find(":2:"), std::string::npos) << text;
    std::filesystem::remove(path);
}

} // namespace
