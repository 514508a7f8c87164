/*
 * Holds a section's rows and its header and footer, each stored as text, a view or nothing. Each
 * row change is made to the row list first and only then mirrored into the table, found through
 * the parent root, so the table's row counts already match the list when it is told. A section is
 * mirrored only while its Parent is a FormRoot whose attached table is still alive. Rows and the
 * section itself must be owned by shared pointers, since Parent links come from weak_from_this.
 */
#include "forms/FormSection.h"

#include "forms/FormRoot.h"
#include "platform/foundation/Failure.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

using namespace platform;

FormSection::FormSection(std::optional<std::string> caption)
    : FormElement(std::move(caption))
{
}

FormSection::FormSection(std::optional<std::string> caption, std::optional<std::string> footerText)
    : FormElement(std::move(caption))
{
    SetFooterAsText(std::move(footerText));
}

FormSection::FormSection(std::shared_ptr<UIView> headerView)
{
    SetHeaderAsView(std::move(headerView));
}

FormSection::FormSection(std::shared_ptr<UIView> headerView, std::shared_ptr<UIView> footerView)
{
    SetHeaderAsView(std::move(headerView));
    SetFooterAsView(std::move(footerView));
}

namespace {

// Nothing both for an empty slot and for a slot that holds a view.
std::optional<std::string> TextOf(const auto& content)
{
    if (const auto* text = std::get_if<std::string>(&content))
        return *text;
    return std::nullopt;
}

Ref<UIView> ViewOf(const auto& content)
{
    if (const auto* view = std::get_if<std::shared_ptr<UIView>>(&content))
        return *view;
    return nullptr;
}

// One slot per header or footer, so storing a text drops a view and the reverse; none empties the
// slot.
template <typename Content> void Store(Content& content, std::optional<std::string> text)
{
    if (text)
        content = std::move(*text);
    else
        content = std::monostate {};
}

template <typename Content> void Store(Content& content, std::shared_ptr<UIView> view)
{
    if (view)
        content = std::move(view);
    else
        content = std::monostate {};
}

} // namespace

std::optional<std::string> FormSection::HeaderAsText() const { return TextOf(headerContent); }
void FormSection::SetHeaderAsText(std::optional<std::string> text)
{
    Store(headerContent, std::move(text));
}
Ref<UIView> FormSection::HeaderAsView() const { return ViewOf(headerContent); }
void FormSection::SetHeaderAsView(std::shared_ptr<UIView> view)
{
    Store(headerContent, std::move(view));
}
std::optional<std::string> FormSection::FooterAsText() const { return TextOf(footerContent); }
void FormSection::SetFooterAsText(std::optional<std::string> text)
{
    Store(footerContent, std::move(text));
}
Ref<UIView> FormSection::FooterAsView() const { return ViewOf(footerContent); }
void FormSection::SetFooterAsView(std::shared_ptr<UIView> view)
{
    Store(footerContent, std::move(view));
}

// A section nested in another section as a row has a section parent, so it finds no root here. The
// table is written even when the result is none.
std::shared_ptr<FormRoot> FormSection::ShownRoot(Ref<UITableView>& table) const
{
    auto root = std::dynamic_pointer_cast<FormRoot>(Parent.lock());
    if (!root)
        return nullptr;
    table = root->AttachedTable();
    return table ? root : nullptr;
}

// Example: index 2, count 3 in the root's section 1 gives the paths (1,2), (1,3) and (1,4).
void FormSection::InsertVisually(int index, int count, UITableViewRowAnimation animation)
{
    Ref<UITableView> table;
    auto root = ShownRoot(table);
    if (!root)
        return;
    int section = root->PositionOf(this);
    std::vector<NSIndexPath> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(NSIndexPath::indexPathForRow(index + i, section));
    table->insertRowsAtIndexPaths(paths, animation);
}

void FormSection::AddRow(std::shared_ptr<FormElement> element)
{
    if (!element)
        return;
    // Each added row gets its own table insert; AddRows leans on this, and a none element in its
    // list is skipped.
    element->Parent = weak_from_this();
    rowList.push_back(std::move(element));
    InsertVisually(RowCount() - 1, 1, UITableViewRowAnimationNone);
}

void FormSection::AddRows(const std::vector<std::shared_ptr<FormElement>>& elements)
{
    for (const auto& element : elements)
        AddRow(element);
}

void FormSection::InsertRows(int index, UITableViewRowAnimation animation,
    const std::vector<std::shared_ptr<FormElement>>& elements)
{
    // Both checks run before anything changes, so a failure leaves the rows and their parents as
    // they were. An index equal to RowCount appends.
    if (index < 0 || index > RowCount())
        throw Failure(FailureKind::ArgumentOutOfRange, "a row insertion lies outside the section");
    if (std::ranges::any_of(elements, [](const auto& element) { return !element; }))
        throw Failure(FailureKind::ArgumentNone, "rows to insert must not be none");
    for (const auto& element : elements)
        element->Parent = weak_from_this();
    rowList.insert(rowList.begin() + index, elements.begin(), elements.end());
    InsertVisually(index, static_cast<int>(elements.size()), animation);
}

void FormSection::InsertRows(int index, const std::vector<std::shared_ptr<FormElement>>& elements)
{
    InsertRows(index, UITableViewRowAnimationNone, elements);
}

// Example: 5 rows, start 3, count 10 cuts count to 2 and removes rows 3 and 4.
void FormSection::RemoveRows(int start, int count, UITableViewRowAnimation animation)
{
    if (start < 0 || start >= RowCount() || count <= 0)
        return;
    count = std::min(count, RowCount() - start);
    rowList.erase(rowList.begin() + start, rowList.begin() + start + count);
    Ref<UITableView> table;
    auto root = ShownRoot(table);
    if (!root)
        return;
    int section = root->PositionOf(this);
    std::vector<NSIndexPath> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(NSIndexPath::indexPathForRow(start + i, section));
    table->deleteRowsAtIndexPaths(paths, animation);
}

void FormSection::RemoveRows(int start, int count)
{
    RemoveRows(start, count, UITableViewRowAnimationFade);
}

void FormSection::ClearRows()
{
    // The list is emptied before any row is released, so a release that looks back at this section
    // sees no rows; clear makes the moved-from vector surely empty.
    auto rows = std::move(rowList);
    rowList.clear();
    for (const auto& row : rows)
        row->Release();
    Ref<UITableView> table;
    if (ShownRoot(table))
        table->reloadData();
}

// The reference lives only until the row list next changes.
const std::shared_ptr<FormElement>& FormSection::RowAt(int index) const
{
    if (index < 0 || index >= RowCount())
        throw Failure(FailureKind::ArgumentOutOfRange, "no row at that position of the section");
    return rowList[static_cast<std::size_t>(index)];
}

// A new cell on each call, with an empty reuse key, so no cell is taken from the table's queue.
std::shared_ptr<UITableViewCell> FormSection::MakeCell(const Ref<UITableView>&)
{
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string());
    cell->textLabel()->setText(std::string(SectionRowMessage));
    return cell;
}

void FormSection::Release(bool disposing)
{
    // Detaching first makes ShownRoot find no root, so ClearRows releases the rows without
    // reloading any table.
    if (!disposing)
        return;
    Parent.reset();
    ClearRows();
}
