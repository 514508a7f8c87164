/*
 * Backs the image picker. When its view loads with no screens, it builds one table screen titled
 * Pictures, whose rows are the sorted image files in the documents folder's Pictures folder. The
 * rows' source holds the picker only weakly. On a tap, the source deselects the row and calls
 * PickFile, which decodes the file and hands the image to the delegate through the dispatcher. The
 * file list is read once, when the screen is built, so files added later do not show in that list.
 */
#include "platform/ui/UIImagePickerController.h"

#include "platform/foundation/Documents.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UIThread.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

    constexpr const char* PicturesFolderName = "Pictures";
    constexpr const char* PictureCellId = "PictureCell";

    // The rows of the picker's list; holds the picker weakly (the picker's table holds this).
    class PictureListSource : public UITableViewSource {
        CALYXO_OBJECT
    public:
        PictureListSource() = default;
        PictureListSource(
            std::weak_ptr<UIImagePickerController> picker, std::vector<std::filesystem::path> files)
            : picker(std::move(picker))
            , files(std::move(files))
        {
        }

        // One row per file. The section argument is not looked at.
        int numberOfRowsInSection(const Ref<UITableView>&, int) override
        {
            return static_cast<int>(files.size());
        }

        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
            const Ref<UITableView>& table, const NSIndexPath& path) override
        {
            // A cell with the same identifier is reused when the table has one; otherwise a
            // default-style cell is made under that identifier.
            auto cell = table->dequeueReusableCellWithIdentifier(PictureCellId);
            if (!cell)
                cell
                    = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, PictureCellId);
            // Only the file name is shown, not the folder. at() throws for a row past the end of
            // the list.
            cell->textLabel()->setText(files.at(path.row).filename().string());
            return cell;
        }

        void didSelectRowAtIndexPath(
            const Ref<UITableView>& table, const NSIndexPath& path) override
        {
            // The row is deselected first, so it does not stay highlighted. If the picker is gone,
            // the tap does nothing more.
            table->deselectRowAtIndexPath(path, true);
            if (auto p = picker.lock())
                p->PickFile(files.at(path.row));
        }

    private:
        // Weak, because the picker's table holds this source; a strong reference would let each
        // keep the other alive.
        std::weak_ptr<UIImagePickerController> picker;
        std::vector<std::filesystem::path> files;
    };

    const ClassInfo& PictureListSource::StaticClass()
    {
        // The three table callbacks are registered under their selector names, so the table can
        // reach them by selector.
        static const ClassInfo& info
            = ClassBuilder<PictureListSource, UITableViewSource>("UIImagePickerController+Source")
                  .Selector(
                      "tableView:numberOfRowsInSection:", &PictureListSource::numberOfRowsInSection)
                  .Selector(
                      "tableView:cellForRowAtIndexPath:", &PictureListSource::cellForRowAtIndexPath)
                  .Selector("tableView:didSelectRowAtIndexPath:",
                      &PictureListSource::didSelectRowAtIndexPath)
                  .Register();
        return info;
    }

    bool IsPictureName(const std::filesystem::path& file)
    {
        std::string ext = file.extension().string();
        // Each byte is lowered through unsigned char, so ".PNG" and ".Jpg" match. A file with no
        // extension gives an empty string and is left out.
        std::transform(
            ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp";
    }

} // namespace

const ClassInfo& UIImagePickerControllerDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIImagePickerControllerDelegate, Object>("UIImagePickerControllerDelegate")
              .Register();
    return info;
}

// Does nothing by default.
void UIImagePickerControllerDelegate::didFinishPickingImage(
    const Ref<UIImagePickerController>&, const UIImageRef&, const Ref<Object>&)
{
}

const ClassInfo& UIImagePickerController::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIImagePickerController, UINavigationController>("UIImagePickerController")
              .Register();
    return info;
}

UIImagePickerController::UIImagePickerController() = default;

std::vector<std::filesystem::path> UIImagePickerController::PictureFiles()
{
    std::vector<std::filesystem::path> files;
    // The error_code overloads keep failures from throwing. A missing or unreadable folder gives
    // an empty loop, and an entry whose type cannot be read counts as not a regular file.
    std::error_code error;
    std::filesystem::path folder = DocumentsFolder() / PicturesFolderName;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && IsPictureName(entry.path()))
            files.push_back(entry.path());
    }
    // Sorted by full path, which within one folder orders the files by name.
    std::sort(files.begin(), files.end());
    return files;
}

void UIImagePickerController::loadView()
{
    UINavigationController::loadView();
    // A picker whose screens are already set keeps them; the list is built only when there are
    // none.
    if (!viewControllers().empty())
        return;
    auto list = std::make_shared<UITableViewController>();
    list->setTitle(std::string(PicturesFolderName));
    auto source
        = std::make_shared<PictureListSource>(SharedAs<UIImagePickerController>(), PictureFiles());
    // The one source object serves as both the table's data source and its delegate.
    list->tableView()->setDataSource(source);
    list->tableView()->setDelegate(source);
    list->tableView()->reloadData();
    setViewControllers({ list }, false);
}

void UIImagePickerController::PickFile(const std::filesystem::path& file)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // The file is decoded before the delegate is checked, so the file is read even when no
    // delegate is set.
    UIImageRef image = UIImage::imageWithContentsOfFile(file);
    // The delegate may replace itself while it runs.
    auto d = pickerDelegate;
    if (!image || !d)
        return;
    Ref<UIImagePickerController> self(SharedAs<UIImagePickerController>());
    // The editing info passed is nullptr. The call goes through the dispatcher under its label,
    // like the handler calls elsewhere.
    uidetail::Dispatch(
        "image picker delegate", [&] { d->didFinishPickingImage(self, image, nullptr); });
}

} // namespace platform
