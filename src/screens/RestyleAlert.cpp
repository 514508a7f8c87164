/*
 * Lays the bundle's backdrop image under an alert before it shows, sized from the alert's fitting
 * size.
 */
#include "screens/RestyleAlert.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "screens/Alerts.h"

using namespace platform;

void RestyleAlert(const Ref<UIAlertView>& alertView)
{
    AutoreleasePool pool;
    UIImageRef image = UIImage::imageNamed(AlertBackdropImage);
    if (!image)
        return;
    auto backdrop = std::make_shared<UIImageView>(
        image->stretchableImageWithLeftCapWidth(AlertBackdropCapPoints, AlertBackdropCapPoints));
    backdrop->setAlpha(AlertBackdropAlpha);
    alertView->addSubview(backdrop);
    alertView->sendSubviewToBack(backdrop);
    // A zero contents rect keeps the layer from drawing the alert's own background.
    alertView->layer().contentsRect = CGRectMake(0, 0, 0, 0);
    CGSize fitting = alertView->sizeThatFits(CGSizeMake(1, 1));
    // Example: a fitting size of 284 by 140 gives a frame at (-15, -15), 314 by 170.
    backdrop->setFrame(CGRectMake(-AlertBackdropOutsetPoints, -AlertBackdropOutsetPoints,
        fitting.width + 2 * AlertBackdropOutsetPoints,
        fitting.height + 2 * AlertBackdropOutsetPoints));
}
