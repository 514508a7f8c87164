#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/NSBundle.h"
#include "platform/runtime/Object.h"
#include "platform/ui/NSCoder.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class UINavigationController;

enum UIModalTransitionStyle : int {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
};

// How long an animated push, pop, present or dismiss takes, in platform time.
inline constexpr Clock::duration UITransitionDuration = std::chrono::milliseconds(300);

// A screen: a root view, loaded on first use, and the lifecycle calls a container sends it.
//
// Lifecycle order when B comes over A (push or modal present): A viewWillDisappear:,
// B viewWillAppear:, and when the transition ends A viewDidDisappear:, B viewDidAppear:. When B
// goes (pop or dismiss): B viewWillDisappear: (the container already shows A as top and
// visible), A viewWillAppear:, and at the end B loses its parent, then B viewDidDisappear:,
// A viewDidAppear:. Animated transitions end after UITransitionDuration, others at once; a new
// transition first ends the one under way. Failures escaping a lifecycle call are reported and
// dropped.
//
// Main thread only, except parentViewController, navigationController and modalViewController,
// which may be read from any thread.
class UIViewController : public virtual Object {
    CALYXO_OBJECT
public:
    // init: the view is a plain view filling the application frame, made on first use.
    UIViewController();
    // initWithNibName:bundle: — the view comes from that interface file (main bundle when none)
    // with this controller as its owner; the file's `view` outlet becomes the view.
    UIViewController(std::optional<std::string> nibName, const NSBundle* bundle);
    ~UIViewController() override;

    // initWithCoder: what an interface file that creates the controller hands it: its nib name
    // and title, when the element gives them.
    virtual void initWithCoder(const NSCoder& coder);

    const std::optional<std::string>& nibName() const { return nib; }

    // Loads the view on first use (loadView, then viewDidLoad).
    Ref<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return rootView != nullptr; }
    // Loads the interface file named at construction, or makes a plain view; may be called
    // directly to connect the outlets. A file failure names the file, line and outlet.
    virtual void loadView();
    virtual void viewDidLoad() { }

    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

    const std::optional<std::string>& title() const { return screenTitle; }
    // Also the navigation item's title.
    void setTitle(std::optional<std::string> title);
    Ref<UINavigationItem> navigationItem();

    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle = style; }

    Ref<UIViewController> parentViewController() const;
    // The navigation controller this screen is on (itself not counted); nothing once popped.
    Ref<UINavigationController> navigationController() const;
    Ref<UIViewController> modalViewController() const;

    // Shows the controller over this one's screen (over the top screen of a navigation
    // controller). A controller already presenting one is an invalid-operation failure.
    void presentModalViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    // Takes away the controller this one presents; sent to the presented one itself, it asks its
    // presenter. Nothing presented: nothing happens.
    void dismissModalViewControllerAnimated(bool animated);

    // The controller the user sees when this one is on screen: the top of a navigation
    // controller, or what is presented over it. Any thread.
    virtual Ref<UIViewController> VisibleController() const;

    // Ends a transition under way at once (the test driver uses it to settle the screen).
    static void FinishTransitions();
    static bool TransitionPending();

protected:
    // Guards the links between controllers (parents, presented controllers, navigation
    // stacks) so that they can be read from any thread. Never held while calling out.
    static std::unique_lock<std::mutex> LockLinks();
    void SetParentLocked(const std::shared_ptr<UIViewController>& parent);
    std::shared_ptr<UIViewController> ParentLocked() const { return parent.lock(); }
    std::shared_ptr<UIViewController> PresentedLocked() const { return presented; }

    // Runs finish now, or after the transition duration when animated; finish runs once.
    static void Transition(bool animated, std::function<void()> finish);
    // Calls a lifecycle method of the program, reporting a failure that escapes it.
    static void Lifecycle(const std::shared_ptr<UIViewController>& controller,
        void (UIViewController::*call)(bool), bool animated);
    // Puts the controller's view in place to be shown; the controller's container decides
    // where.
    virtual void PlacePresentedView(const std::shared_ptr<UIView>& view);

private:
    friend class UINavigationController;

    std::optional<std::string> nib;
    std::optional<std::filesystem::path> nibFolder;
    std::shared_ptr<UIView> rootView;
    std::optional<std::string> screenTitle;
    std::shared_ptr<UINavigationItem> item;
    UIModalTransitionStyle transitionStyle = UIModalTransitionStyleCoverVertical;
    std::weak_ptr<UIViewController> parent; // guarded by LockLinks
    std::shared_ptr<UIViewController> presented; // guarded by LockLinks
    bool presentedModally = false; // parent is the presenter; guarded by LockLinks
};

} // namespace platform
