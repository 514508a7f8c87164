#pragma once

// A song-query screen (the search, the random list) as the rest of the program reaches it: the
// controls launch wires to the controller hand over to it. Made by the composition root (src/app);
// its one implementation is screens/SongQueryScreen.h. Main thread.
class SongQueryEntry {
public:
    virtual ~SongQueryEntry() = default;

    // Pushes the screen on ncMain with its title.
    virtual void Show() = 0;
    // A field stopped being edited: the form turns busy and a query worker starts, unless the
    // fields ask for nothing.
    virtual void StartRequest() = 0;
    // The fetch button: ends the field being edited (whose end starts the request), or starts
    // one itself.
    virtual void OnFetchTouched() = 0;
    // The songs go to the queue, then back to the queue screen.
    virtual void QueueAll() = 0;
    // The queue becomes the songs and the first of them plays.
    virtual void PlayAll() = 0;
};
