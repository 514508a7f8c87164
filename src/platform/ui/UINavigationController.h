#pragma once

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <vector>

namespace platform {

class UINavigationController;

// Told before a screen comes on top. The navigation controller holds its delegate weakly.
class UINavigationControllerDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // "navigationController:willShowViewController:animated:"
    virtual void willShowViewController(const Ref<UINavigationController>& navigationController,
        const Ref<UIViewController>& viewController, bool animated);
};

// A stack of screens under a navigation bar with a back button. topViewController,
// visibleViewController and viewControllers may be read from any thread; they already name
// the new top while the leaving screen hears viewWillDisappear:. Everything else runs on the
// main thread.
class UINavigationController : public UIViewController {
    CALYXO_OBJECT
public:
    UINavigationController();
    explicit UINavigationController(const std::shared_ptr<UIViewController>& rootViewController);

    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // Nothing at the root; otherwise the controller taken off.
    Ref<UIViewController> popViewControllerAnimated(bool animated);
    // Nothing at the root (no lifecycle calls); otherwise the controllers taken off.
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    void setViewControllers(
        std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);

    Ref<UIViewController> topViewController() const;
    Ref<UIViewController> visibleViewController() const { return VisibleController(); }
    std::vector<std::shared_ptr<UIViewController>> viewControllers() const;

    Ref<UINavigationControllerDelegate> delegate() const
    {
        return Ref<UINavigationControllerDelegate>(navigationDelegate.lock());
    }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate)
    {
        navigationDelegate = delegate;
    }

    const Ref<UINavigationBar>& navigationBar() const { return bar; }
    bool isNavigationBarHidden() const { return barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // The user's back button: pops the top screen when the bar shows the button.
    void PressBack();

    Ref<UIViewController> VisibleController() const override;
    void loadView() override;
    // A navigation controller that comes or goes as a whole (presented) passes the calls on to
    // its top screen.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    bool ContainsLocked(const UIViewController& controller) const;

private:
    void PlaceTop(const std::shared_ptr<UIViewController>& controller);
    void UpdateBar();
    void WillShow(const std::shared_ptr<UIViewController>& controller, bool animated);
    CGRect ContentFrame();

    std::vector<std::shared_ptr<UIViewController>> stack; // guarded by LockLinks
    std::weak_ptr<UINavigationControllerDelegate> navigationDelegate;
    Ref<UINavigationBar> bar;
    bool barHidden = false;
};

} // namespace platform
