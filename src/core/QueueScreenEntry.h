#pragma once

#include "platform/foundation/Ref.h"

namespace platform {
class Object;
} // namespace platform

// The queue screen as the rest of the program reaches it: the buttons launch wires, the table's
// set-up at launch, and the refreshes and clears the other subjects ask for. Made by the
// composition root (src/app); its one implementation is screens/QueueScreen.h, which says more of
// each call.
class QueueScreenEntry {
public:
    virtual ~QueueScreenEntry() = default;

    // The clear button (asks first) and, without a sender, the clear that doesn't ask.
    virtual void ClearQueue(const platform::Ref<platform::Object>& sender) = 0;
    virtual void ClearQueueWithoutConfirmation() = 0;
    // The clear confirmed: the queue empties and the table shows it. Main thread.
    virtual void EmptyQueueTable() = 0;
    virtual void OnEditClicked() = 0;
    virtual void OnShowPlaylistClicked() = 0;
    virtual void InstallQueueTable() = 0;
    virtual void RefreshQueueTable(bool animated) = 0;
};
