#pragma once

#include "forms/FormElement.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImagePickerController.h"

#include <memory>

class DialogViewController;

// A row showing a picture as a thumbnail; tapping it opens the image picker, and the picked
// picture becomes the value. Main thread.
class ImageElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormImage";

    // With nothing, the value and the thumbnail are one placeholder picture.
    explicit ImageElement(platform::UIImageRef image);

    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    void Release(bool disposing) override;
    using FormElement::Release;

    // The picture given or picked: nothing while the row still shows its placeholder, so a
    // record without a picture does not gain one by being shown.
    platform::UIImageRef ChosenImage() const;

    static platform::UIImageRef MakePlaceholderImage();
    static platform::UIImageRef MakeThumbnail(const platform::UIImageRef& source);
    void OnImagePicked(const platform::UIImageRef& image);

    // Hands the picked picture to the element that opened the picker.
    class MyDelegate : public platform::UIImagePickerControllerDelegate {
        CALYXO_OBJECT
    public:
        explicit MyDelegate(std::weak_ptr<FormElement> owner);
        void didFinishPickingImage(const platform::Ref<platform::UIImagePickerController>& picker,
            const platform::UIImageRef& image,
            const platform::Ref<platform::Object>& editingInfo) override;

    private:
        std::weak_ptr<FormElement> owner;
    };

    platform::UIImageRef Image;
    platform::UIImageRef Thumbnail;

    static const platform::CGRect thumbnailRect;
    // One picker for the whole program, made on the first tap; it lives until the process ends.
    static std::shared_ptr<platform::UIImagePickerController>& sharedPicker();

private:
    std::weak_ptr<DialogViewController> presenter;
};
