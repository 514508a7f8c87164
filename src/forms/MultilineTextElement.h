#pragma once

#include "forms/IRowHeightElement.h"
#include "forms/TextElement.h"

// A text row whose caption wraps over as many lines as it needs; the row grows with it.
class MultilineTextElement : public TextElement, public IRowHeightElement {
public:
    using TextElement::TextElement;

    using TextElement::Release;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    // The caption's height in the toolkit's font, plus a margin. A caption of none: an
    // argument-none failure.
    float RowHeight(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
};
