#pragma once

#include "platform/ui/UIAlertView.h"

// Puts the program's backdrop behind an alert that is about to be presented: the bundle image,
// stretched with fixed corners, 15 points beyond every edge of the alert, slightly translucent,
// under its labels and buttons, with the alert's own background hidden. Without the image the
// alert is left as it is. Main thread; failures reach the caller.
void RestyleAlert(const platform::Ref<platform::UIAlertView>& alertView);

// The backdrop's look, for the delegates' tests.
inline constexpr int AlertBackdropCapPoints = 30;
inline constexpr double AlertBackdropAlpha = 0.94;
inline constexpr double AlertBackdropOutsetPoints = 15;
