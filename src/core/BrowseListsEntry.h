#pragma once

// The browse lists (the index and the server's playlists) as the rest of the program reaches
// them: their buttons and the busy overlay's cancel button, which launch wires to the controller.
// Made by the composition root (src/app); its one implementation is screens/BrowseLists.h. Main
// thread.
class BrowseListsEntry {
public:
    virtual ~BrowseListsEntry() = default;

    // The index button: the busy state on, then the index worker.
    virtual void OnArtistsClicked() = 0;
    // The playlists button: the busy state on, then the playlists worker.
    virtual void OnPlaylistsClicked() = 0;
    // The busy overlay's cancel button: cancels the running fetch and gives the queue screen
    // back its touches.
    virtual void OnCancelActivityTouched() = 0;
};
