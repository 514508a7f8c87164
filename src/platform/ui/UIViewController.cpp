/*
 * Gives a screen controller a root view built on first use, links between parent, presenting and
 * presented controllers, and modal present and dismiss. All link fields of every controller share
 * one mutex, so other threads can read them. Present and dismiss run as an ordered series of
 * lifecycle calls: the will-calls at once, the did-calls in a finish action. That action runs at
 * once, or from a run-loop timer when animated. At most one animated transition is pending, and
 * each new present or dismiss first ends it through FinishTransitions, so one transition's
 * did-calls always come before the next one's will-calls.
 */
#include "platform/ui/UIViewController.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIWindow.h"

namespace platform {

namespace {

    // One mutex for every controller, not one each, so a walk up several parent links sees a
    // consistent chain under a single lock.
    std::mutex links;

    // The one transition under way (main thread).
    struct PendingTransition {
        std::function<void()> finish;
        RunLoop::TimerId timer = 0;
    };
    // Empty when no animated transition waits; it is only touched on the main thread, so it needs
    // no lock.
    std::optional<PendingTransition> pending;

} // namespace

const ClassInfo& UIViewController::StaticClass()
{
    // The view outlet lets an interface file connect a view to its owner; loadView reads it back
    // and setView writes it.
    static const ClassInfo& info = ClassBuilder<UIViewController, Object>("UIViewController")
                                       .Outlet<UIView>("view")
                                       .Register();
    return info;
}

UIViewController::UIViewController() = default;

// No bundle leaves nibFolder empty, and loadView then lets LoadInterfaceFile use its own default.
UIViewController::UIViewController(std::optional<std::string> nibName, const NSBundle* bundle)
    : nib(std::move(nibName))
{
    if (bundle)
        nibFolder = bundle->bundlePath();
}

UIViewController::~UIViewController() = default;

// A key the coder lacks leaves that field as the constructor set it.
void UIViewController::initWithCoder(const NSCoder& coder)
{
    if (auto name = coder.decodeStringForKey("nibName"))
        nib = *name;
    if (auto text = coder.decodeStringForKey("title"))
        screenTitle = *text;
}

std::unique_lock<std::mutex> UIViewController::LockLinks() { return std::unique_lock(links); }

void UIViewController::SetParentLocked(const std::shared_ptr<UIViewController>& value)
{
    parent = value;
}

// A loadView override that sets no view still gets a plain view the size of the application frame,
// and viewDidLoad runs once per view built here. It goes through Dispatch so a failure it raises
// is reported instead of escaping view().
Ref<UIView> UIViewController::view()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!rootView) {
        loadView();
        if (!rootView)
            setView(std::make_shared<UIView>(
                CGRect { {}, UIScreen::mainScreen().applicationFrame().size }));
        uidetail::Dispatch("view controller viewDidLoad", [&] { viewDidLoad(); });
    }
    return Ref<UIView>(rootView);
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    CALYXO_ASSERT_MAIN_THREAD();
    rootView = std::move(view);
    // Keeps the view outlet equal to rootView, so a later outlet lookup sees the view set here.
    SetIvar("view", rootView);
}

void UIViewController::loadView()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!nib) {
        setView(std::make_shared<UIView>(
            CGRect { {}, UIScreen::mainScreen().applicationFrame().size }));
        return;
    }
    // Needs the controller to be owned by a shared_ptr; the file connects its outlets to this
    // object as owner.
    std::shared_ptr<Object> self = shared_from_this();
    if (nibFolder)
        LoadInterfaceFile(*nib, self, NSBundle(*nibFolder));
    else
        LoadInterfaceFile(*nib, self);
    // The file has to connect the view outlet; if it does not, the failure names the file.
    Ref<UIView> loaded = Outlet<UIView>("view");
    if (!loaded)
        throw Failure(
            FailureKind::UsedNothing, "interface file " + *nib + " connects no view outlet");
    // Assigned directly because the outlet already holds this view, so setView's outlet write is
    // not needed.
    rootView = loaded.Shared();
}

void UIViewController::viewWillAppear(bool) { }
void UIViewController::viewDidAppear(bool) { }
void UIViewController::viewWillDisappear(bool) { }
void UIViewController::viewDidDisappear(bool) { }

void UIViewController::setTitle(std::optional<std::string> title)
{
    CALYXO_ASSERT_MAIN_THREAD();
    screenTitle = title;
    // Calling navigationItem creates the item if there is none yet, so the title always ends up in
    // both places.
    navigationItem()->setTitle(std::move(title));
}

Ref<UINavigationItem> UIViewController::navigationItem()
{
    // An item made later starts with whatever title was set before, so the order of setTitle and
    // navigationItem does not matter.
    if (!item)
        item = std::make_shared<UINavigationItem>(screenTitle);
    return Ref<UINavigationItem>(item);
}

Ref<UIViewController> UIViewController::parentViewController() const
{
    auto lock = LockLinks();
    return Ref<UIViewController>(parent.lock());
}

Ref<UINavigationController> UIViewController::navigationController() const
{
    auto lock = LockLinks();
    // The parent link stays until the pop has ended, so a leaving screen still knows its
    // navigation controller in viewWillDisappear:. A presenter is no container.
    for (const UIViewController* c = this; c && !c->presentedModally;) {
        auto up = c->parent.lock();
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(up))
            return Ref<UINavigationController>(nav);
        c = up.get();
    }
    return nullptr;
}

Ref<UIViewController> UIViewController::modalViewController() const
{
    auto lock = LockLinks();
    return Ref<UIViewController>(presented);
}

// The presented pointer is copied under the lock and the lock is released before recursing,
// because the std::mutex is not recursive and the next level locks again. For A presents B
// presents C, each of A, B and C answers C.
Ref<UIViewController> UIViewController::VisibleController() const
{
    std::shared_ptr<UIViewController> shown;
    {
        auto lock = LockLinks();
        shown = presented;
    }
    if (shown)
        return shown->VisibleController();
    // shared_from_this on a const object yields a pointer to const Object; it is cast down and the
    // constness removed to build the Ref.
    return Ref<UIViewController>(std::const_pointer_cast<UIViewController>(
        std::dynamic_pointer_cast<const UIViewController>(shared_from_this())));
}

void UIViewController::Lifecycle(const std::shared_ptr<UIViewController>& controller,
    void (UIViewController::*call)(bool), bool animated)
{
    if (!controller)
        return;
    // A null controller, for example no covered screen, is simply skipped.
    uidetail::Dispatch("view controller lifecycle", [&] { (controller.get()->*call)(animated); });
}

void UIViewController::FinishTransitions()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A loop, because a finish action may start another animated transition; each round cancels
    // that transition's timer so it cannot run the finish a second time.
    while (pending) {
        PendingTransition now = std::move(*pending);
        // Cleared before finish runs, so a Transition started inside finish can set pending again
        // and the loop then ends that one too.
        pending.reset();
        RunLoop::Main().Cancel(now.timer);
        now.finish();
    }
}

bool UIViewController::TransitionPending() { return pending.has_value(); }

void UIViewController::Transition(bool animated, std::function<void()> finish)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Non-animated: finish has already run by the time Transition returns, and pending stays as it
    // was.
    if (!animated) {
        finish();
        return;
    }
    // The serial number marks this transition, so the timer does nothing if FinishTransitions
    // already ran it or if a newer transition has taken its place in pending.
    static std::uint64_t serial = 0;
    std::uint64_t mine = ++serial;
    pending = PendingTransition { std::move(finish), 0 };
    // The timer id is stored after pending exists, so FinishTransitions can cancel it.
    pending->timer = RunLoop::Main().ScheduleAfter(UITransitionDuration, [mine] {
        if (!pending || serial != mine)
            return;
        PendingTransition now = std::move(*pending);
        pending.reset();
        now.finish();
    });
}

// With no key window the view is not added anywhere; otherwise it fills the application frame as
// the key window's last subview.
void UIViewController::PlacePresentedView(const std::shared_ptr<UIView>& view)
{
    // Over everything else in the key window, below the status strip.
    if (auto window = UIWindow::keyWindow()) {
        CGRect app = UIScreen::mainScreen().applicationFrame();
        view->setFrame(app);
        window->addSubview(view);
    }
}

void UIViewController::presentModalViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!controller)
        throw Failure(FailureKind::ArgumentNone, "presentModalViewController: with no controller");
    // Ends any earlier transition first, so its did-calls precede this one's will-calls.
    FinishTransitions();
    auto self = SharedAs<UIViewController>();
    {
        auto lock = LockLinks();
        // Checked before anything changes, so a refused present loads no view and sends no
        // lifecycle calls.
        if (presented)
            throw Failure(
                FailureKind::InvalidOperation, "a controller already presents another one");
    }
    // Loading the view here makes viewDidLoad run before any link is set and before the
    // will-calls.
    std::shared_ptr<UIView> shownView = controller->view().Shared();
    // Taken before presented is set, so this is what the user saw until now, for example the top
    // screen of a navigation controller through its VisibleController override.
    std::shared_ptr<UIViewController> covered = VisibleController().Shared();
    {
        auto lock = LockLinks();
        presented = controller;
        controller->parent = self;
        // presentedModally marks parent as the presenter, which stops the navigationController
        // walk at this controller.
        controller->presentedModally = true;
    }
    // The order matches the header: the covered screen's will-disappear, the placement, then the
    // new screen's will-appear. Both did-calls wait for the transition's end.
    Lifecycle(covered, &UIViewController::viewWillDisappear, animated);
    PlacePresentedView(shownView);
    Lifecycle(controller, &UIViewController::viewWillAppear, animated);
    Transition(animated, [covered, controller, animated] {
        Lifecycle(covered, &UIViewController::viewDidDisappear, animated);
        Lifecycle(controller, &UIViewController::viewDidAppear, animated);
    });
}

void UIViewController::dismissModalViewControllerAnimated(bool animated)
{
    CALYXO_ASSERT_MAIN_THREAD();
    std::shared_ptr<UIViewController> shown;
    std::shared_ptr<UIViewController> presenter;
    {
        auto lock = LockLinks();
        shown = presented;
        presenter = parent.lock();
    }
    // If nothing is presented from here, the message may have been sent to the presented
    // controller itself. It is forwarded only when the parent really presents this controller, so
    // a screen on a navigation stack does not dismiss anything.
    if (!shown) {
        // Sent to the presented controller itself: its presenter takes it away.
        if (presenter && presenter->modalViewController().Get() == this)
            presenter->dismissModalViewControllerAnimated(animated);
        return;
    }
    FinishTransitions();
    {
        auto lock = LockLinks();
        // presented is cleared before the will-calls, so VisibleController below already returns
        // the screen that is uncovered.
        presented.reset();
    }
    Lifecycle(shown, &UIViewController::viewWillDisappear, animated);
    std::shared_ptr<UIViewController> uncovered = VisibleController().Shared();
    Lifecycle(uncovered, &UIViewController::viewWillAppear, animated);
    // The captured shared_ptr keeps the dismissed controller alive until its parent link is
    // cleared and viewDidDisappear has run.
    Transition(animated, [shown, uncovered, animated] {
        // Checking isViewLoaded avoids having view() build a view only to remove it.
        if (shown->isViewLoaded())
            shown->view()->removeFromSuperview();
        {
            auto lock = LockLinks();
            shown->parent.reset();
            shown->presentedModally = false;
        }
        Lifecycle(shown, &UIViewController::viewDidDisappear, animated);
        Lifecycle(uncovered, &UIViewController::viewDidAppear, animated);
    });
}

} // namespace platform
