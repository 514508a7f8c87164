/*
 * Supplies the base row's do-nothing defaults (a plain cell, an empty summary, no tap action,
 * nothing to release) and a helper that strips a tagged control from a reused cell.
 */
#include "forms/FormElement.h"

#include "platform/ui/UIView.h"

using namespace platform;

FormElement::FormElement(std::optional<std::string> caption)
    : Caption(std::move(caption))
{
}

FormElement::~FormElement() = default;

void FormElement::Release() { Release(true); }

void FormElement::OnRowSelected(DialogViewController&, const Ref<UITableView>&, const NSIndexPath&)
{
}

std::optional<std::string> FormElement::SummaryText() { return std::string(); }

std::shared_ptr<UITableViewCell> FormElement::MakeCell(const Ref<UITableView>&)
{
    return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
}

void FormElement::Release(bool) { }

void FormElement::RemoveTaggedView(const Ref<UITableViewCell>& cell, int tag)
{
    // A cell without a view of that tag is left unchanged.
    Ref<UIView> view = cell->contentView()->viewWithTag(tag);
    if (view)
        view->removeFromSuperview();
}
