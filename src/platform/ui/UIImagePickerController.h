#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

class UIImagePickerController;

class UIImagePickerControllerDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // "imagePickerController:didFinishPickingImage:editingInfo:" — the editing info is nothing.
    virtual void didFinishPickingImage(const Ref<UIImagePickerController>& picker,
        const UIImageRef& image, const Ref<Object>& editingInfo);
};

// A navigation controller, shown modally, whose screen lists the image files in the Pictures
// folder of the documents folder ($CALYXO_HOME/Pictures); tapping one decodes it and hands it
// to the delegate. The picker holds its delegate until it is replaced, as the code that sets one
// often keeps it nowhere else. The presenter dismisses the picker. Main thread only.
class UIImagePickerController : public UINavigationController {
    CALYXO_OBJECT
public:
    UIImagePickerController();

    Ref<UIImagePickerControllerDelegate> delegate() const
    {
        return Ref<UIImagePickerControllerDelegate>(pickerDelegate);
    }
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate)
    {
        pickerDelegate = delegate;
    }

    // The files listed, by name; files that are not PNG, JPEG, GIF or BMP by extension are left
    // out. A missing folder lists nothing.
    static std::vector<std::filesystem::path> PictureFiles();

    void loadView() override;

    // The user picked the file: a file that decodes to no image is not handed on.
    void PickFile(const std::filesystem::path& file);

private:
    std::shared_ptr<UIImagePickerControllerDelegate> pickerDelegate;
};

} // namespace platform
