#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/runtime/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UIWindow;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1,
    UIViewAutoresizingFlexibleWidth = 2,
    UIViewAutoresizingFlexibleRightMargin = 4,
    UIViewAutoresizingFlexibleTopMargin = 8,
    UIViewAutoresizingFlexibleHeight = 16,
    UIViewAutoresizingFlexibleBottomMargin = 32,
};

enum UIViewContentMode : int {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeCenter = 4,
    UIViewContentModeLeft = 7,
    UIViewContentModeRight = 8,
};

enum UIViewAnimationCurve : int {
    UIViewAnimationCurveLinear = 0,
    UIViewAnimationCurveEaseInOut = 1,
    UIViewAnimationCurveEaseIn = 2,
    UIViewAnimationCurveEaseOut = 3,
};

enum UIViewAnimationTransition : int {
    UIViewAnimationTransitionNone = 0,
    UIViewAnimationTransitionFlipFromRight = 1,
    UIViewAnimationTransitionFlipFromLeft = 2,
};

// The drawn layer of a view; only the part of its contents that is drawn. (0, 0, 0, 0) draws
// none of the view's own background.
struct CALayer {
    CGRect contentsRect = CGRectMake(0, 0, 1, 1);
};

// A property change made inside an animation block, for the screen to draw the way there. The
// view's properties already hold the target values.
struct UIViewAnimationState {
    CGRect fromFrame;
    double fromAlpha = 1;
    UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
    Clock::time_point start;
    Clock::duration duration {};
};

struct UIViewTransitionState {
    UIViewAnimationTransition transition = UIViewAnimationTransitionNone;
    bool cache = false;
    Clock::time_point start;
    Clock::duration duration {};
};

// A rectangle in a retained tree of views. Frames are stored exactly as set; setters mark the
// view for redraw and never draw. Everything here runs on the main thread (checked in test
// builds) unless a member says otherwise.
class UIView : public virtual Object {
    CALYXO_OBJECT
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    CGRect frame() const { return frameRect; }
    // Resizes the subviews by their autoresizing masks when autoresizesSubviews is on.
    void setFrame(CGRect frame);
    // (0, 0) and the frame's size; a scroll view's origin is its content offset.
    virtual CGRect bounds() const;

    Ref<UIView> superview() const { return Ref<UIView>(superviewLink.lock()); }
    // Back to front.
    const std::vector<std::shared_ptr<UIView>>& subviews() const;
    // Takes the view out of its old superview first. Adding a view to itself or to one of its own
    // subviews is an invalid-operation failure.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, int index);
    void removeFromSuperview();
    // A view that is not a subview of this one is left alone.
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    // This view or the first descendant (depth first, back to front) with the tag.
    Ref<UIView> viewWithTag(int tag);
    bool isDescendantOfView(const UIView& view) const;
    // The window this view is in, or nothing.
    Ref<UIWindow> window() const;

    int tag() const { return viewTag; }
    void setTag(int tag) { viewTag = tag; }

    double alpha() const { return viewAlpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden; }
    void setHidden(bool hidden);
    bool isUserInteractionEnabled() const { return userInteraction; }
    void setUserInteractionEnabled(bool enabled);
    const UIColor& backgroundColor() const { return background; }
    void setBackgroundColor(const UIColor& color);
    bool isOpaque() const { return opaque; }
    void setOpaque(bool opaque);
    const CGAffineTransform& transform() const { return viewTransform; }
    void setTransform(const CGAffineTransform& transform);
    unsigned autoresizingMask() const { return resizingMask; }
    void setAutoresizingMask(unsigned mask) { resizingMask = mask; }
    bool autoresizesSubviews() const { return resizesSubviews; }
    void setAutoresizesSubviews(bool on) { resizesSubviews = on; }
    UIViewContentMode contentMode() const { return mode; }
    void setContentMode(UIViewContentMode mode);
    CALayer& layer() { return drawnLayer; }
    const CALayer& layer() const { return drawnLayer; }

    // Marks the view for redraw; the screen draws it on its next pass.
    void setNeedsDisplay();
    bool needsDisplay() const { return redraw; }
    // The screen calls this after drawing the tree.
    void ClearNeedsDisplay();

    // The size the view would like within size; a plain view keeps its own.
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    // Places the subviews the view arranges itself (cells, bars); called after a frame change.
    virtual void layoutSubviews() { }

    // Visible and touchable: neither it nor a superview is hidden, has alpha 0 or takes no
    // touches.
    bool AcceptsTouches() const;
    // The text the view shows, for finding it by text and for the tree dump; none for a view
    // that shows no text.
    virtual std::optional<std::string> DisplayedText() const { return std::nullopt; }

    const std::optional<UIViewAnimationState>& animationState() const { return animation; }
    const std::optional<UIViewTransitionState>& transitionState() const { return transition; }

    // Class-level animation blocks. Properties set inside a block take their target value at once
    // (a read right after commit answers it); the screen draws the way there. When the block has a
    // delegate and a did-stop selector, that selector is sent to the delegate on the main thread
    // once the duration has passed (platform time, never inside commitAnimations) with two
    // arguments: the block's identifier (text), then the block's context (an object) when it has
    // one, else the finished flag (true). A method taking its second argument as std::any takes
    // either. A failure it raises is reported and dropped.
    static void beginAnimations(
        const std::string& animationID, std::shared_ptr<Object> context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationTransition(
        UIViewAnimationTransition transition, const std::shared_ptr<UIView>& view, bool cache);
    static void setAnimationDelegate(std::shared_ptr<Object> delegate);
    static void setAnimationDidStopSelector(const std::string& selector);
    // A commit without a block is an invalid-operation failure.
    static void commitAnimations();

    // Called on the main thread whenever any view asks to be redrawn; the screen installs it to
    // wake its drawing. Nothing by default.
    static void SetRedrawHandler(std::function<void()> handler);
    // Asks for a redraw of the screen for a change outside any view (a bar button item).
    static void RequestRedraw();

protected:
    // Views that come with subviews of their own attach them here, on first use: a constructor
    // cannot, as the view is not yet owned.
    virtual void EnsureSubviews() const { }
    // For constructors of views that start hidden (they may run before any loop).
    void StartHidden() { hidden = true; }
    // Setters of subclasses call this after a visible change.
    void DisplayChanged();
    // Setters of what a view shows (text, font, image) call this too: a superview that arranges
    // its subviews by their contents lays them out again.
    void ContentChanged();
    // Offered to the superviews, nearest first, when a descendant's contents changed; a view
    // that arranges its subviews by their contents overrides it. Passes it on by default.
    virtual void SubviewContentChanged(UIView& changed);
    virtual void FrameChanged(CGRect oldFrame);

private:
    void ResizeSubviews(CGSize oldSize);
    void RecordAnimation();
    void DetachChild(UIView* view);

    CGRect frameRect {};
    std::weak_ptr<UIView> superviewLink;
    std::vector<std::shared_ptr<UIView>> children;
    int viewTag = 0;
    double viewAlpha = 1;
    bool hidden = false;
    bool userInteraction = true;
    bool opaque = true;
    UIColor background = UIColor::clearColor();
    CGAffineTransform viewTransform = CGAffineTransformIdentity;
    unsigned resizingMask = UIViewAutoresizingNone;
    bool resizesSubviews = true;
    UIViewContentMode mode = UIViewContentModeScaleToFill;
    CALayer drawnLayer;
    bool redraw = true;
    std::optional<UIViewAnimationState> animation;
    std::optional<UIViewTransitionState> transition;
    std::uint64_t animationBlock = 0; // the block that recorded `animation`
};

} // namespace platform
