/*
 * Keeps the view tree: each view owns its subviews strongly and reaches its superview through a
 * weak link, and setters store the new value and mark the view for redraw through one process-wide
 * redraw handler. A frame change resizes the subviews by their autoresizing masks and then calls
 * layoutSubviews. Animation blocks are a stack of open blocks on the main thread; a frame or alpha
 * change made while a block is open records its starting values once per view and block.
 * Committing pops the block and, when it has a delegate and selector, schedules the did-stop call
 * on the main run loop.
 */
#include "platform/ui/UIView.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace {

    // One begin/commit pair; serial tells blocks apart, so a view records its starting state once
    // per block even when blocks nest or follow each other.
    struct AnimationBlock {
        std::uint64_t serial = 0;
        std::string identifier;
        std::shared_ptr<Object> context;
        Clock::duration duration = std::chrono::milliseconds(200);
        UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
        std::shared_ptr<Object> delegate;
        std::string didStopSelector;
        Clock::time_point start;
    };

    // Main thread only.
    std::vector<AnimationBlock> openBlocks;
    std::uint64_t nextBlockSerial = 1;
    std::function<void()> redrawHandler;

    // The innermost open block, which each setAnimation call changes; with no block open it is an
    // invalid-operation failure naming the call.
    AnimationBlock& OpenBlock(const char* call)
    {
        if (openBlocks.empty())
            throw Failure(
                FailureKind::InvalidOperation, std::string(call) + " outside an animation block");
        return openBlocks.back();
    }

} // namespace

const ClassInfo& UIView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIView, Object>("UIView").Register();
    return info;
}

UIView::UIView() = default;

UIView::UIView(CGRect frame)
    : frameRect(frame)
{
}

UIView::~UIView() = default;

void UIView::setFrame(CGRect frame)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Setting the same frame does nothing: no animation record, no relayout, no redraw.
    if (frame == frameRect)
        return;
    // Recorded before the assignment, so the animation state keeps the old frame as its starting
    // point.
    RecordAnimation();
    CGRect old = frameRect;
    frameRect = frame;
    FrameChanged(old);
    DisplayChanged();
}

void UIView::ContentChanged()
{
    if (auto parent = superviewLink.lock())
        parent->SubviewContentChanged(*this);
}

void UIView::SubviewContentChanged(UIView& changed)
{
    if (auto parent = superviewLink.lock())
        parent->SubviewContentChanged(changed);
}

void UIView::FrameChanged(CGRect oldFrame)
{
    // Subviews are resized only when the size changed, since a pure move keeps them in place
    // relative to this view; layoutSubviews runs after every change.
    if (resizesSubviews && oldFrame.size != frameRect.size)
        ResizeSubviews(oldFrame.size);
    layoutSubviews();
}

void UIView::ResizeSubviews(CGSize oldSize)
{
    // Example: a child with flexible left margin and width in a parent 100 points wider has two
    // flexible parts, so x moves by 50 and width grows by 50; a shrink stops the width at 0.
    double dw = frameRect.size.width - oldSize.width;
    double dh = frameRect.size.height - oldSize.height;
    // A copy is iterated because each child's setFrame runs overridable layout code that may add
    // or remove views here.
    for (const auto& child : std::vector(children)) {
        unsigned mask = child->resizingMask;
        if (mask == UIViewAutoresizingNone)
            continue;
        CGRect f = child->frameRect;
        // A size change is shared evenly by the flexible parts along each axis.
        auto share = [](double delta, bool lead, bool size, bool trail) {
            int parts = int(lead) + int(size) + int(trail);
            return parts == 0 ? 0.0 : delta / parts;
        };
        bool left = mask & UIViewAutoresizingFlexibleLeftMargin;
        bool width = mask & UIViewAutoresizingFlexibleWidth;
        bool right = mask & UIViewAutoresizingFlexibleRightMargin;
        double sx = share(dw, left, width, right);
        if (left)
            f.origin.x += sx;
        if (width)
            f.size.width = std::max(0.0, f.size.width + sx);
        bool top = mask & UIViewAutoresizingFlexibleTopMargin;
        bool height = mask & UIViewAutoresizingFlexibleHeight;
        bool bottom = mask & UIViewAutoresizingFlexibleBottomMargin;
        double sy = share(dh, top, height, bottom);
        if (top)
            f.origin.y += sy;
        if (height)
            f.size.height = std::max(0.0, f.size.height + sy);
        // Through setFrame, so the child records any open animation and resizes and lays out its
        // own subviews in turn.
        child->setFrame(f);
    }
}

const std::vector<std::shared_ptr<UIView>>& UIView::subviews() const
{
    // Attaches a subclass's built-in subviews before handing out the list.
    EnsureSubviews();
    return children;
}

CGRect UIView::bounds() const { return CGRect { {}, frameRect.size }; }

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    insertSubviewAtIndex(view, static_cast<int>(children.size()));
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, int index)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (!view)
        throw Failure(FailureKind::ArgumentNone, "addSubview: with no view");
    // Adding an ancestor of this view would make a cycle of owning references.
    if (view.get() == this || isDescendantOfView(*view))
        throw Failure(FailureKind::InvalidOperation, "a view cannot be added inside itself");
    EnsureSubviews();
    std::shared_ptr<UIView> keep = view;
    if (auto old = view->superviewLink.lock())
        old->DetachChild(view.get());
    // The index is taken after the view left its old superview, so moving within this view counts
    // without it; -3 inserts at the front, 99 at the end.
    index = std::clamp(index, 0, static_cast<int>(children.size()));
    children.insert(children.begin() + index, view);
    // The back link is weak: only the superview owns the child.
    view->superviewLink = SharedAs<UIView>();
    DisplayChanged();
    ContentChanged();
}

void UIView::DetachChild(UIView* view)
{
    // Found by address; a view not among the children is ignored. Its link is cleared before
    // erasing, while the entry still holds it.
    auto it = std::find_if(children.begin(), children.end(),
        [view](const std::shared_ptr<UIView>& child) { return child.get() == view; });
    if (it == children.end())
        return;
    (*it)->superviewLink.reset();
    children.erase(it);
    DisplayChanged();
    ContentChanged();
}

void UIView::removeFromSuperview()
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (auto old = superviewLink.lock())
        old->DetachChild(this);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    CALYXO_ASSERT_MAIN_THREAD();
    EnsureSubviews();
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return;
    // Moves the view to the last, front-most slot, keeping the others' order: [a, b, c] bringing a
    // forward gives [b, c, a].
    std::rotate(it, it + 1, children.end());
    DisplayChanged();
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    CALYXO_ASSERT_MAIN_THREAD();
    EnsureSubviews();
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return;
    // [a, b, c] sending c back gives [c, a, b].
    std::rotate(children.begin(), it, it + 1);
    DisplayChanged();
}

Ref<UIView> UIView::viewWithTag(int tag)
{
    // This view wins over its descendants; the search goes through subviews(), so built-in
    // subviews are attached and searched too.
    if (viewTag == tag)
        return Ref<UIView>(SharedAs<UIView>());
    for (const auto& child : subviews()) {
        if (auto found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView& view) const
{
    // A superview that has gone away ends the walk.
    for (auto up = superviewLink.lock(); up; up = up->superviewLink.lock()) {
        if (up.get() == &view)
            return true;
    }
    return false;
}

Ref<UIWindow> UIView::window() const
{
    // The walk starts at this view, so a window answers itself.
    for (const UIView* v = this; v;) {
        if (auto* w = dynamic_cast<const UIWindow*>(v))
            return Ref<UIWindow>(
                std::dynamic_pointer_cast<UIWindow>(const_cast<UIWindow*>(w)->shared_from_this()));
        auto up = v->superviewLink.lock();
        v = up.get();
    }
    return nullptr;
}

void UIView::setAlpha(double alpha)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // NaN becomes 0 and other values are clamped: 1.5 stores 1, -0.2 stores 0.
    alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    if (alpha == viewAlpha)
        return;
    RecordAnimation();
    viewAlpha = alpha;
    DisplayChanged();
}

void UIView::setHidden(bool value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == hidden)
        return;
    // Hiding is not recorded for animation; only frame and alpha are.
    hidden = value;
    DisplayChanged();
}

void UIView::setUserInteractionEnabled(bool enabled)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // No redraw, as nothing drawn depends on it.
    userInteraction = enabled;
}

void UIView::setBackgroundColor(const UIColor& color)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (color == background)
        return;
    background = color;
    DisplayChanged();
}

void UIView::setOpaque(bool value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == opaque)
        return;
    opaque = value;
    DisplayChanged();
}

void UIView::setTransform(const CGAffineTransform& t)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (t == viewTransform)
        return;
    viewTransform = t;
    DisplayChanged();
}

void UIView::setContentMode(UIViewContentMode value)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == mode)
        return;
    mode = value;
    DisplayChanged();
}

void UIView::setNeedsDisplay()
{
    CALYXO_ASSERT_MAIN_THREAD();
    DisplayChanged();
}

void UIView::ClearNeedsDisplay()
{
    redraw = false;
    // Goes through the children already attached, not through EnsureSubviews.
    for (const auto& child : children)
        child->ClearNeedsDisplay();
}

void UIView::DisplayChanged()
{
    // Every change wakes the screen through the shared handler, even when the flag was already
    // set.
    redraw = true;
    if (redrawHandler)
        redrawHandler();
}

CGSize UIView::sizeThatFits(CGSize) const { return frameRect.size; }

void UIView::sizeToFit()
{
    // The current size is offered; a plain view answers it unchanged, and setFrame then does
    // nothing.
    CGSize size = sizeThatFits(frameRect.size);
    setFrame(CGRect { frameRect.origin, size });
}

bool UIView::AcceptsTouches() const
{
    for (const UIView* v = this; v;) {
        // Any hidden, fully transparent or non-interactive view on the way up blocks touches for
        // all views below it.
        if (v->hidden || v->viewAlpha <= 0 || !v->userInteraction)
            return false;
        auto up = v->superviewLink.lock();
        v = up.get();
    }
    return true;
}

void UIView::RecordAnimation()
{
    // Outside a block nothing is recorded and the change shows at once.
    if (openBlocks.empty())
        return;
    const AnimationBlock& block = openBlocks.back();
    // A second change in the same block keeps the first starting state, so the screen animates
    // from the values before the block.
    if (animation && animationBlock == block.serial)
        return;
    animationBlock = block.serial;
    // Both frame and alpha are captured, even when only one of them changes.
    animation
        = UIViewAnimationState { frameRect, viewAlpha, block.curve, block.start, block.duration };
}

void UIView::beginAnimations(const std::string& animationID, std::shared_ptr<Object> context)
{
    CALYXO_ASSERT_MAIN_THREAD();
    AnimationBlock block;
    // Blocks may nest; the stack keeps the outer block for after the inner commit.
    block.serial = nextBlockSerial++;
    block.identifier = animationID;
    block.context = std::move(context);
    // The animation's start is taken at begin, not at commit.
    block.start = Clock::Now();
    openBlocks.push_back(std::move(block));
}

void UIView::setAnimationDuration(double seconds)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Negative, infinite and NaN durations fail before the block is looked up, so a bad value
    // fails this way with or without a block.
    if (!std::isfinite(seconds) || seconds < 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "an animation lasts a finite time");
    OpenBlock("setAnimationDuration:").duration
        = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve)
{
    CALYXO_ASSERT_MAIN_THREAD();
    OpenBlock("setAnimationCurve:").curve = curve;
}

void UIView::setAnimationTransition(
    UIViewAnimationTransition kind, const std::shared_ptr<UIView>& view, bool cache)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // With no block open the failure concerns the block, whether or not a view was given.
    AnimationBlock& block = OpenBlock("setAnimationTransition:forView:cache:");
    if (!view)
        throw Failure(FailureKind::ArgumentNone, "an animation transition needs a view");
    // The block's duration is taken now; a duration set later in the block does not reach this
    // transition.
    view->transition = UIViewTransitionState { kind, cache, block.start, block.duration };
    view->DisplayChanged();
}

void UIView::setAnimationDelegate(std::shared_ptr<Object> delegate)
{
    CALYXO_ASSERT_MAIN_THREAD();
    OpenBlock("setAnimationDelegate:").delegate = std::move(delegate);
}

void UIView::setAnimationDidStopSelector(const std::string& selector)
{
    CALYXO_ASSERT_MAIN_THREAD();
    OpenBlock("setAnimationDidStopSelector:").didStopSelector = selector;
}

void UIView::commitAnimations()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // The block is moved out before the pop, so its delegate and selector outlive it.
    AnimationBlock block = std::move(OpenBlock("commitAnimations"));
    openBlocks.pop_back();
    // Without both a delegate and a selector nothing is scheduled.
    if (!block.delegate || block.didStopSelector.empty())
        return;
    // The delegate is held until the selector has run, so it cannot go away first.
    RunLoop::Main().ScheduleAfter(block.duration,
        [delegate = block.delegate, selector = block.didStopSelector, id = block.identifier,
            context = block.context] {
            // A failure in the selector is reported and dropped here, so the run loop goes on.
            uidetail::Dispatch("animation did-stop selector", [&] {
                if (context)
                    delegate->Perform(selector, id, context);
                else
                    delegate->Perform(selector, id, true);
            });
        });
}

// Wakes the screen without marking any view for redraw.
void UIView::RequestRedraw()
{
    if (redrawHandler)
        redrawHandler();
}

void UIView::SetRedrawHandler(std::function<void()> handler) { redrawHandler = std::move(handler); }

} // namespace platform
