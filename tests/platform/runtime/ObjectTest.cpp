/*
 * Exercises the reflection runtime. Each test class describes itself in StaticClass: a
 * ClassBuilder takes the class and its base, chains selectors (member functions or lambdas), class
 * selectors and typed outlets, and Register() returns the ClassInfo. The tests then drive objects
 * by name only. SetIvar and Outlet store and read outlet variables with class checks, Perform
 * calls selectors with loosely typed arguments, and Runtime::Create builds an object from a
 * registered name. Misuse raises a Failure, and KindOfFailure turns that into its FailureKind, so
 * each misuse case is checked by the kind it raises.
 */
#include "platform/runtime/Object.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>

using platform::Failure;
using platform::FailureKind;
using platform::Ref;
using platform::Runtime;

namespace {

// A small hierarchy standing in for platform views and a program's controller.
class TestView : public platform::Object {
    // Every class here pairs this macro with a StaticClass definition further down the file.
    CALYXO_OBJECT
};
class TestLabel : public TestView {
    CALYXO_OBJECT
public:
    // This is a plain public field, so the unconnected-outlet test can show that dereferencing a
    // Ref that holds nothing raises UsedNothing.
    std::string text;
};
class TestButton : public TestView {
    CALYXO_OBJECT
};

class TestController : public platform::Object {
    CALYXO_OBJECT
public:
    // Exported as "init"; the flag lets a test see that Perform reached the member function.
    void init() { initialised = true; }
    // The int/long long pair drives the argument-conversion cases. A short, int or long long fits
    // either parameter. 1LL << 40 for the int parameter is ArgumentOutOfRange. 1.5 or text is
    // InvalidCast. b is truncated to int by the cast.
    int Add(int a, long long b) { return a + static_cast<int>(b); }
    // A Ref that holds nothing tests false, so Perform with nullptr gives "nothing". A TestLabel
    // gives its registered name. An object that is not a TestView is refused with InvalidCast
    // before this runs.
    std::string Describe(Ref<TestView> view) const
    {
        return view ? view->Class().Name() : std::string("nothing");
    }
    // Virtual so that "kind", registered only on the base, still reaches TestSubController's
    // override when performed on a subclass object.
    virtual std::string Kind() const { return "controller"; }
    // std::any_cast<int> throws std::bad_any_cast unless the context holds an int; the test passes
    // std::any(7).
    void ShowHideComplete(std::string animationId, std::any context)
    {
        lastAnimation = animationId;
        lastContext = std::any_cast<int>(context);
    }
    void AnimationStopped(std::string animationId, bool finished)
    {
        lastAnimation = animationId;
        lastFinished = finished;
    }
    // The test expects this std::runtime_error to reach the caller of Perform unchanged.
    void Fail() { throw std::runtime_error("failed inside"); }

    // These fields record the last call so the tests can see what a performed selector received.
    bool initialised = false;
    std::string lastAnimation;
    int lastContext = 0;
    bool lastFinished = false;
};

class TestSubController : public TestController {
    CALYXO_OBJECT
public:
    std::string Kind() const override { return "sub-controller"; }
    // "half:" is registered only on the subclass, so the base does not respond to it. Perform
    // converts an int 3 to the double parameter and returns 1.5.
    double Half(double v) { return v / 2; }
};

// Registered with NoFactory, so Runtime::Create on its name raises InvalidOperation while the
// class is still known.
class NotCreatable : public platform::Object {
    CALYXO_OBJECT
};

const platform::ClassInfo& TestView::StaticClass()
{
    // The function-local static builds and registers the description once. The "nextView" outlet
    // is declared here on TestView, so TestLabel inherits it and TestController, which is not a
    // view, does not have it.
    static const auto& info = platform::ClassBuilder<TestView, platform::Object>("TestView")
                                  .Outlet<TestView>("nextView")
                                  .Register();
    return info;
}

const platform::ClassInfo& TestLabel::StaticClass()
{
    static const auto& info = platform::ClassBuilder<TestLabel, TestView>("TestLabel").Register();
    return info;
}

const platform::ClassInfo& TestButton::StaticClass()
{
    static const auto& info = platform::ClassBuilder<TestButton, TestView>("TestButton").Register();
    return info;
}

const platform::ClassInfo& TestController::StaticClass()
{
    // The outlet order (label, view, button) is kept and checked by index later. "button" names
    // its class as a string rather than a template argument, and DeclaredClassName still reports
    // "TestButton".
    static const auto& info
        = platform::ClassBuilder<TestController, platform::Object>("TestController")
              .Selector("init", &TestController::init)
              .Selector("add:to:", &TestController::Add)
              .Selector("describe:", &TestController::Describe)
              .Selector("kind", &TestController::Kind)
              .Selector("ShowHideComplete", &TestController::ShowHideComplete)
              .Selector("AnimationStopped", &TestController::AnimationStopped)
              .Selector("fail", &TestController::Fail)
              .Selector("countArguments",
                  [](TestController&, const platform::Arguments& args) {
                      // A lambda taking Arguments receives the raw list unconverted, so 1, "two"
                      // and 3.0 count as 3.
                      return static_cast<int>(args.size());
                  })
              .ClassSelector("defaultTitle", [] { return std::string("Calyxo"); })
              .Outlet<TestLabel>("label")
              .Outlet<TestView>("view")
              .Outlet("button", "TestButton")
              .Register();
    return info;
}

const platform::ClassInfo& TestSubController::StaticClass()
{
    static const auto& info
        = platform::ClassBuilder<TestSubController, TestController>("TestSubController")
              .Selector("half:", &TestSubController::Half)
              .Selector("greet:",
                  [](TestSubController& self, const std::string& name) {
                      // Kind() is virtual, so the result reads "sub-controller greets you". The
                      // const char* argument "you" reaches the std::string parameter.
                      return self.Kind() + " greets " + name;
                  })
              .Register();
    return info;
}

const platform::ClassInfo& NotCreatable::StaticClass()
{
    static const auto& info = platform::ClassBuilder<NotCreatable, platform::Object>("NotCreatable")
                                  .NoFactory()
                                  .Register();
    return info;
}

// Runs the action and returns the Kind of the Failure it throws. Other exception types pass
// through. If nothing is thrown, it records a test failure and returns General, so the comparison
// fails unless General was expected.
template <typename F> FailureKind KindOfFailure(F&& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.Kind();
    }
    ADD_FAILURE() << "no failure was raised";
    return FailureKind::General;
}

class OutletTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the classes the outlet tests name. A fresh controller per test keeps outlet
        // values from leaking between tests.
        platform::RegisterClasses<TestView, TestLabel, TestButton, TestController>();
        controller = std::make_shared<TestController>();
    }
    std::shared_ptr<TestController> controller;
};

} // namespace

TEST_F(OutletTest, OutletOfDeclaredClassOrSubclassReadsBack)
{
    auto label = std::make_shared<TestLabel>();
    controller->SetIvar("label", label);
    // The "view" outlet is declared as TestView, and a subclass object is accepted.
    controller->SetIvar("view", label); // a label is a view

    // The untyped Outlet checks only the declared class. The typed form also checks the requested
    // class, so "view" holding a TestLabel can be read as TestLabel.
    EXPECT_EQ(controller->Outlet("label").Get(), label.get());
    EXPECT_EQ(controller->Outlet<TestLabel>("label").Get(), label.get());
    EXPECT_EQ(controller->Outlet<TestView>("view").Get(), label.get());
    EXPECT_EQ(controller->Outlet<TestLabel>("view").Get(), label.get());
}

TEST_F(OutletTest, OutletOfAnotherClassIsAnInvalidCast)
{
    // SetIvar accepts an object of the wrong class. The check happens when the outlet is read.
    controller->SetIvar("label", std::make_shared<TestButton>());
    controller->SetIvar("view", std::make_shared<TestView>());

    EXPECT_EQ(KindOfFailure([&] { controller->Outlet("label"); }), FailureKind::InvalidCast);
    EXPECT_EQ(
        KindOfFailure([&] { controller->Outlet<TestButton>("label"); }), FailureKind::InvalidCast);
    // The declared class passes, but the object is not what the caller asks for.
    EXPECT_EQ(
        KindOfFailure([&] { controller->Outlet<TestLabel>("view"); }), FailureKind::InvalidCast);
    // Reading the raw variable does not check, so a caller can turn a wrong class into nothing.
    EXPECT_TRUE(controller->Ivar("label").As<TestLabel>().IsNothing());
}

TEST_F(OutletTest, UnconnectedOutletIsNothingAndUsingItRaises)
{
    // An unset outlet reads as nothing rather than failing. Using it through -> raises UsedNothing
    // instead of dereferencing null.
    Ref<TestLabel> label = controller->Outlet<TestLabel>("label");
    EXPECT_TRUE(label.IsNothing());
    EXPECT_EQ(KindOfFailure([&] { label->text = "x"; }), FailureKind::UsedNothing);

    // Setting nullptr after an object disconnects the outlet again.
    controller->SetIvar("button", std::make_shared<TestButton>());
    controller->SetIvar("button", nullptr);
    EXPECT_TRUE(controller->Outlet("button").IsNothing());
}

TEST_F(OutletTest, UndeclaredNamesFail)
{
    // "nextView" belongs to TestView, so the controller rejects it on write, as it rejects an
    // unknown name on read.
    EXPECT_EQ(KindOfFailure([&] { controller->SetIvar("nextView", nullptr); }),
        FailureKind::InvalidOperation);
    EXPECT_EQ(KindOfFailure([&] { controller->Outlet("missing"); }), FailureKind::InvalidOperation);
    // A subclass sees the variables its base declares.
    auto label = std::make_shared<TestLabel>();
    label->SetIvar("nextView", std::make_shared<TestButton>());
    // A connected Ref converts to true.
    EXPECT_TRUE(label->Outlet<TestButton>("nextView"));
}

TEST(Runtime, RespondsToSelectorThroughBaseClass)
{
    // Registering the subclass first registers its base on the way.
    platform::RegisterClasses<TestSubController>();
    auto sub = std::make_shared<TestSubController>();
    auto base = std::make_shared<TestController>();

    EXPECT_TRUE(sub->RespondsToSelector("half:"));
    EXPECT_TRUE(sub->RespondsToSelector("init"));
    EXPECT_TRUE(sub->RespondsToSelector("add:to:"));
    // Selector names match exactly, colons included, so "add:" does not find "add:to:".
    EXPECT_FALSE(sub->RespondsToSelector("add:"));
    EXPECT_FALSE(base->RespondsToSelector("half:"));
    EXPECT_TRUE(sub->Class().RespondsToClassSelector("defaultTitle"));
    // Class selectors are found through the base too: the subclass's ClassInfo performs the base's
    // "defaultTitle".
    EXPECT_EQ(sub->Class().PerformClass<std::string>("defaultTitle"), "Calyxo");
    EXPECT_TRUE(sub->IsKindOfClass("TestController"));
    // Every registered class counts as a kind of this root name, though no class here registers
    // it.
    EXPECT_TRUE(sub->IsKindOfClass("NSObject"));
    EXPECT_FALSE(base->IsKindOfClass("TestSubController"));
    EXPECT_TRUE(Runtime::IsSubclassOf("TestSubController", "TestController"));
    EXPECT_FALSE(Runtime::IsSubclassOf("TestController", "TestView"));
}

TEST(Runtime, PerformsSelectorsWithArguments)
{
    platform::RegisterClasses<TestSubController, TestLabel>();
    auto sub = std::make_shared<TestSubController>();

    sub->Perform("init");
    EXPECT_TRUE(sub->initialised);
    // The int result is converted to the requested long long in the next call, and short and 2LL
    // both fit their parameters.
    EXPECT_EQ(sub->Perform<int>("add:to:", 2, 40), 42); // an int argument fits long long
    EXPECT_EQ(sub->Perform<long long>("add:to:", short(1), 2LL), 3);
    EXPECT_DOUBLE_EQ(sub->Perform<double>("half:", 3), 1.5);
    EXPECT_EQ(sub->Perform<std::string>("describe:", std::make_shared<TestLabel>()), "TestLabel");
    EXPECT_EQ(sub->Perform<std::string>("describe:", nullptr), "nothing");
    EXPECT_EQ(sub->Perform<std::string>("greet:", "you"), "sub-controller greets you");
    // A selector exported by the base calls the override.
    EXPECT_EQ(sub->Perform<std::string>("kind"), "sub-controller");
    // Arguments of mixed types reach the Arguments lambda as given.
    EXPECT_EQ(sub->Perform<int>("countArguments", 1, "two", 3.0), 3);

    // The two shapes of animation completion: (identifier, context) and (identifier, finished).
    sub->Perform("ShowHideComplete", "info", std::any(7));
    EXPECT_EQ(sub->lastAnimation, "info");
    EXPECT_EQ(sub->lastContext, 7);
    sub->Perform("AnimationStopped", "track", true);
    EXPECT_EQ(sub->lastAnimation, "track");
    EXPECT_TRUE(sub->lastFinished);
}

TEST(Runtime, PerformFailsOnWrongArgumentsAndUnknownSelectors)
{
    platform::RegisterClasses<TestController, TestButton>();
    auto controller = std::make_shared<TestController>();

    struct Case {
        const char* name;
        std::function<void()> call;
        FailureKind kind;
    };
    // The argument count is checked first (ArgumentOutOfRange), then each conversion. Narrowing
    // that loses a value is out of range, and a type that does not convert is an invalid cast.
    // "half:" fails on the base class because only the subclass registers it. Asking for a
    // std::string result from an int selector is also InvalidCast.
    const Case cases[] = {
        { "too few", [&] { controller->Perform("add:to:", 1); }, FailureKind::ArgumentOutOfRange },
        { "too many", [&] { controller->Perform("init", 1); }, FailureKind::ArgumentOutOfRange },
        { "text for a number", [&] { controller->Perform("add:to:", "1", 2); },
            FailureKind::InvalidCast },
        { "fraction for an integer", [&] { controller->Perform("add:to:", 1.5, 2); },
            FailureKind::InvalidCast },
        { "integer too large", [&] { controller->Perform("add:to:", 1LL << 40, 2); },
            FailureKind::ArgumentOutOfRange },
        { "object of another class", [&] { controller->Perform("describe:", controller); },
            FailureKind::InvalidCast },
        { "unknown selector", [&] { controller->Perform("half:", 1.0); },
            FailureKind::InvalidOperation },
        { "unknown class selector", [&] { controller->Class().PerformClass("missing"); },
            FailureKind::InvalidOperation },
        { "result of another type", [&] { controller->Perform<std::string>("add:to:", 1, 2); },
            FailureKind::InvalidCast },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindOfFailure(c.call), c.kind) << c.name;

    // Only Failure becomes a FailureKind; other exceptions thrown by the selector itself
    // propagate.
    EXPECT_THROW(controller->Perform("fail"), std::runtime_error);
}

TEST(Runtime, CreatesObjectsByRegisteredName)
{
    platform::RegisterClasses<TestSubController, NotCreatable>();

    // Create returns a std::shared_ptr to the base Object; the dynamic type is the registered
    // class.
    auto object = Runtime::Create("TestSubController");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Class().Name(), "TestSubController");
    EXPECT_EQ(object->Class().BaseName(), "TestController");
    EXPECT_NE(std::dynamic_pointer_cast<TestSubController>(object), nullptr);
    // SharedAs shares ownership with the original pointer, so the two compare equal.
    EXPECT_EQ(object->SharedAs<TestController>(), object);

    EXPECT_EQ(KindOfFailure([] { Runtime::Create("NoSuchClass"); }), FailureKind::InvalidOperation);
    EXPECT_EQ(
        KindOfFailure([] { Runtime::Create("NotCreatable"); }), FailureKind::InvalidOperation);
}

TEST(Runtime, KeepsDeclarationOrderAndRefusesATakenName)
{
    // Calls StaticClass directly, so this test does not depend on RegisterClasses having run.
    const auto& info = TestController::StaticClass();
    ASSERT_EQ(info.Ivars().size(), 3u);
    EXPECT_EQ(info.Ivars()[0].name, "label");
    // The Ivars order follows declaration, so index 2 is the "button" outlet declared by name and
    // index 1 is "view".
    EXPECT_EQ(info.Ivars()[2].DeclaredClassName(), "TestButton");
    EXPECT_EQ(info.Ivars()[1].DeclaredClassName(), "TestView");
    EXPECT_EQ(info.SelectorNames().front(), "init");

    // Registering any class under a name already taken raises InvalidOperation, and the earlier
    // ClassInfo stays bound to the name.
    EXPECT_EQ(KindOfFailure([] {
        platform::ClassBuilder<TestButton, TestView>("TestController").Register();
    }),
        FailureKind::InvalidOperation);
    EXPECT_EQ(&Runtime::GetClass("TestController"), &info);
}

namespace {

// One object in two roles, each role a class of its own, as a table source that is both data
// source and delegate.
class TestDataSource : public virtual platform::Object {
    CALYXO_OBJECT
public:
    virtual int Rows() { return 1; }
};
class TestDelegate : public virtual platform::Object {
    CALYXO_OBJECT
};
// Object is a virtual base of both roles, so TestSource holds one Object subobject and one
// identity. It registers with TestDataSource as its base, so that role is known by name and the
// other is reached through a cast.
class TestSource : public TestDataSource, public TestDelegate {
    CALYXO_OBJECT
public:
    int Rows() override { return 5; }
};

const platform::ClassInfo& TestDataSource::StaticClass()
{
    static const auto& info
        = platform::ClassBuilder<TestDataSource, platform::Object>("TestDataSource")
              .Selector("tableView:numberOfRowsInSection:",
                  [](TestDataSource& self, Ref<platform::Object>, int) { return self.Rows(); })
              .Register();
    return info;
}

const platform::ClassInfo& TestDelegate::StaticClass()
{
    static const auto& info
        = platform::ClassBuilder<TestDelegate, platform::Object>("TestDelegate").Register();
    return info;
}

const platform::ClassInfo& TestSource::StaticClass()
{
    static const auto& info
        = platform::ClassBuilder<TestSource, TestDataSource>("TestSource").Register();
    return info;
}

} // namespace

TEST(Runtime, ObjectInTwoRolesThroughVirtualBase)
{
    std::shared_ptr<platform::Object> source = std::make_shared<TestSource>();
    EXPECT_TRUE(source->IsKindOfClass("TestDataSource"));
    EXPECT_TRUE(source->RespondsToSelector("tableView:numberOfRowsInSection:"));
    EXPECT_EQ(source->Perform<int>("tableView:numberOfRowsInSection:", nullptr, 0), 5);
    // SharedAs reaches the TestDelegate role, which is not the registered base, by casting across
    // the hierarchy.
    EXPECT_NE(source->SharedAs<TestDelegate>(), nullptr);
}
