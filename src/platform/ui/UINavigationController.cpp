/*
 * Runs a stack of child controllers inside a container view that also holds the bar, rebuilding
 * the bar's items from the stack after each change. Push and pops finish earlier transitions,
 * change the stack and parent links under LockLinks, then call, in order: the leaving screen's
 * will-disappear, the delegate, placing the new top's view under the bar, and will-appear. The old
 * view's removal and both did calls run inside Transition.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIThread.h"

#include <algorithm>

namespace platform {

namespace {
    // Bar height in points; ContentFrame starts child views this far down unless the bar is
    // hidden.
    constexpr CGFloat NavigationBarHeight = 44;
}

const ClassInfo& UINavigationControllerDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UINavigationControllerDelegate, Object>("UINavigationControllerDelegate")
              .Register();
    return info;
}

void UINavigationControllerDelegate::willShowViewController(
    const Ref<UINavigationController>&, const Ref<UIViewController>&, bool)
{
}

const ClassInfo& UINavigationController::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UINavigationController, UIViewController>("UINavigationController")
              .Register();
    return info;
}

UINavigationController::UINavigationController()
    : bar(std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, NavigationBarHeight)))
{
}

UINavigationController::UINavigationController(const std::shared_ptr<UIViewController>& root)
    : UINavigationController()
{
    // The root joins at first use: the controller is not yet owned here.
    if (root)
        stack.push_back(root);
}

bool UINavigationController::ContainsLocked(const UIViewController& controller) const
{
    // Matches by address, so only the very same controller object counts.
    return std::any_of(stack.begin(), stack.end(),
        [&](const std::shared_ptr<UIViewController>& c) { return c.get() == &controller; });
}

Ref<UIViewController> UINavigationController::topViewController() const
{
    // Takes LockLinks so other threads can read the top while the main thread changes the stack.
    auto lock = LockLinks();
    return stack.empty() ? nullptr : Ref<UIViewController>(stack.back());
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::viewControllers() const
{
    auto lock = LockLinks();
    return stack;
}

Ref<UIViewController> UINavigationController::VisibleController() const
{
    std::shared_ptr<UIViewController> shown;
    std::shared_ptr<UIViewController> top;
    {
        auto lock = LockLinks();
        shown = PresentedLocked();
        top = stack.empty() ? nullptr : stack.back();
    }
    if (shown)
        return shown->VisibleController();
    if (top)
        return top->VisibleController();
    return nullptr;
}

CGRect UINavigationController::ContentFrame()
{
    CGSize size = view()->frame().size;
    // Example: a 320 x 460 view with the bar showing gives (0, 44, 320, 416); a view shorter than
    // the bar gets height 0, not a negative one.
    CGFloat top = barHidden ? 0 : NavigationBarHeight;
    return CGRectMake(0, top, size.width, std::max(0.0, size.height - top));
}

void UINavigationController::loadView()
{
    auto container
        = std::make_shared<UIView>(CGRect { {}, UIScreen::mainScreen().applicationFrame().size });
    container->addSubview(bar.Shared());
    // The action holds the controller weakly and does nothing once the controller is gone.
    bar->SetBackAction(
        [weak = std::weak_ptr<UINavigationController>(SharedAs<UINavigationController>())] {
            if (auto navigation = weak.lock())
                navigation->PressBack();
        });
    bar->setHidden(barHidden);
    setView(container);
    // A root given at construction is adopted now that the controller is owned.
    std::shared_ptr<UIViewController> root;
    {
        auto lock = LockLinks();
        if (!stack.empty()) {
            root = stack.front();
            root->SetParentLocked(SharedAs<UIViewController>());
        }
    }
    if (root)
        PlaceTop(root);
    UpdateBar();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Only the top screen's view is refitted; PlaceTop sets ContentFrame again whenever another
    // screen comes back on top.
    barHidden = hidden;
    bar->setHidden(hidden);
    std::shared_ptr<UIViewController> top = topViewController().Shared();
    if (top && top->isViewLoaded())
        top->view()->setFrame(ContentFrame());
}

void UINavigationController::PlaceTop(const std::shared_ptr<UIViewController>& controller)
{
    std::shared_ptr<UIView> shown = controller->view().Shared();
    shown->setFrame(ContentFrame());
    // Index count - 1 is just below the last subview: with [bar] the view lands at 0, with [below,
    // bar] at 1, so the bar stays in front while it is last.
    view()->insertSubviewAtIndex(shown, static_cast<int>(view()->subviews().size()) - 1);
}

void UINavigationController::UpdateBar()
{
    std::vector<std::shared_ptr<UINavigationItem>> items;
    // Rebuilds the whole list bottom to top from a locked copy of the stack, so the bar's top item
    // is the top screen's item.
    for (const auto& controller : viewControllers())
        items.push_back(controller->navigationItem().Shared());
    bar->setItems(std::move(items));
}

void UINavigationController::WillShow(
    const std::shared_ptr<UIViewController>& controller, bool animated)
{
    // No delegate, or one already released, means no call; locking keeps it alive for the call.
    auto d = navigationDelegate.lock();
    if (!d)
        return;
    Ref<UINavigationController> self(SharedAs<UINavigationController>());
    uidetail::Dispatch("navigation controller delegate",
        [&] { d->willShowViewController(self, Ref<UIViewController>(controller), animated); });
}

void UINavigationController::pushViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!controller)
        throw Failure(FailureKind::ArgumentNone, "pushViewController:animated: with no controller");
    if (controller.get() == this)
        throw Failure(FailureKind::InvalidOperation, "a navigation controller cannot push itself");
    // Loads this controller's own view first, since PlaceTop inserts into it, then finishes any
    // running transition before the stack changes.
    view();
    FinishTransitions();
    {
        auto lock = LockLinks();
        // A push never adds a controller already on the stack.
        if (ContainsLocked(*controller))
            throw Failure(FailureKind::InvalidOperation,
                "the controller is already on this navigation stack");
    }
    // A failure to load the new screen's view leaves the stack as it was.
    controller->view();
    // Read before the push, so below is the old top, or null when the stack was empty.
    std::shared_ptr<UIViewController> below = topViewController().Shared();
    {
        auto lock = LockLinks();
        stack.push_back(controller);
        controller->SetParentLocked(SharedAs<UIViewController>());
    }
    Lifecycle(below, &UIViewController::viewWillDisappear, animated);
    WillShow(controller, animated);
    PlaceTop(controller);
    UpdateBar();
    Lifecycle(controller, &UIViewController::viewWillAppear, animated);
    // This deferred work runs through Transition; the shared-pointer captures keep both
    // controllers alive until it runs.
    Transition(animated, [below, controller, animated] {
        if (below && below->isViewLoaded())
            below->view()->removeFromSuperview();
        Lifecycle(below, &UIViewController::viewDidDisappear, animated);
        Lifecycle(controller, &UIViewController::viewDidAppear, animated);
    });
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    CALYXO_ASSERT_MAIN_THREAD();
    view();
    FinishTransitions();
    std::shared_ptr<UIViewController> leaving;
    std::shared_ptr<UIViewController> coming;
    {
        auto lock = LockLinks();
        // With one screen or none, nothing is popped and no lifecycle call is made.
        if (stack.size() < 2)
            return nullptr;
        leaving = stack.back();
        stack.pop_back();
        coming = stack.back();
    }
    Lifecycle(leaving, &UIViewController::viewWillDisappear, animated);
    WillShow(coming, animated);
    PlaceTop(coming);
    // The leaving view goes back in front of the newly placed one so it stays visible until
    // Transition removes it; then the bar goes in front of both.
    if (leaving->isViewLoaded())
        view()->bringSubviewToFront(leaving->view().Shared());
    view()->bringSubviewToFront(bar.Shared());
    UpdateBar();
    Lifecycle(coming, &UIViewController::viewWillAppear, animated);
    Transition(animated, [leaving, coming, animated] {
        if (leaving->isViewLoaded())
            leaving->view()->removeFromSuperview();
        {
            auto lock = LockLinks();
            // The parent link is cleared only after the transition, so the leaving screen keeps it
            // through will-disappear.
            leaving->SetParentLocked(nullptr);
        }
        Lifecycle(leaving, &UIViewController::viewDidDisappear, animated);
        Lifecycle(coming, &UIViewController::viewDidAppear, animated);
    });
    return Ref<UIViewController>(leaving);
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    CALYXO_ASSERT_MAIN_THREAD();
    view();
    FinishTransitions();
    std::vector<std::shared_ptr<UIViewController>> popped;
    std::shared_ptr<UIViewController> root;
    {
        auto lock = LockLinks();
        if (stack.size() < 2)
            return popped;
        // Example: with [A, B, C, D], popped is [B, C, D] and the stack becomes [A]; B and C lose
        // parent and view at once, and only D gets the disappear calls and the transition.
        popped.assign(stack.begin() + 1, stack.end());
        stack.resize(1);
        root = stack.front();
        // Screens between the root and the top never show again.
        for (size_t i = 0; i + 1 < popped.size(); ++i)
            popped[i]->SetParentLocked(nullptr);
    }
    for (size_t i = 0; i + 1 < popped.size(); ++i) {
        if (popped[i]->isViewLoaded())
            popped[i]->view()->removeFromSuperview();
    }
    std::shared_ptr<UIViewController> leaving = popped.back();
    Lifecycle(leaving, &UIViewController::viewWillDisappear, animated);
    WillShow(root, animated);
    PlaceTop(root);
    if (leaving->isViewLoaded())
        view()->bringSubviewToFront(leaving->view().Shared());
    view()->bringSubviewToFront(bar.Shared());
    UpdateBar();
    Lifecycle(root, &UIViewController::viewWillAppear, animated);
    Transition(animated, [leaving, root, animated] {
        if (leaving->isViewLoaded())
            leaving->view()->removeFromSuperview();
        {
            auto lock = LockLinks();
            leaving->SetParentLocked(nullptr);
        }
        Lifecycle(leaving, &UIViewController::viewDidDisappear, animated);
        Lifecycle(root, &UIViewController::viewDidAppear, animated);
    });
    return popped;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    view();
    FinishTransitions();
    std::vector<std::shared_ptr<UIViewController>> old;
    {
        auto lock = LockLinks();
        old = stack;
        // Old links are cleared before new ones are set, so a controller in both lists ends with
        // this controller as parent.
        for (const auto& c : old)
            c->SetParentLocked(nullptr);
        stack = controllers;
        for (const auto& c : stack)
            c->SetParentLocked(SharedAs<UIViewController>());
    }
    // Every old view is removed, including those of kept controllers; PlaceTop then reinserts the
    // new top. No lifecycle or delegate calls are made.
    for (const auto& c : old) {
        if (c->isViewLoaded())
            c->view()->removeFromSuperview();
    }
    if (!controllers.empty())
        PlaceTop(controllers.back());
    UpdateBar();
}

void UINavigationController::viewWillAppear(bool animated)
{
    Lifecycle(topViewController().Shared(), &UIViewController::viewWillAppear, animated);
}

void UINavigationController::viewDidAppear(bool animated)
{
    Lifecycle(topViewController().Shared(), &UIViewController::viewDidAppear, animated);
}

void UINavigationController::viewWillDisappear(bool animated)
{
    Lifecycle(topViewController().Shared(), &UIViewController::viewWillDisappear, animated);
}

void UINavigationController::viewDidDisappear(bool animated)
{
    Lifecycle(topViewController().Shared(), &UIViewController::viewDidDisappear, animated);
}

void UINavigationController::PressBack()
{
    CALYXO_ASSERT_MAIN_THREAD();
    view();
    // Does nothing while the bar is hidden or shows no back button; the pop is animated.
    if (barHidden || !bar->ShowsBackButton())
        return;
    popViewControllerAnimated(true);
}

} // namespace platform
