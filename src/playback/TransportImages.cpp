/*
 * Maps a button image number to its bundle image name; any number but 0, 1, 6, 7 or 8 gives
 * nothing.
 */
#include "playback/TransportImages.h"

std::optional<std::string_view> ButtonImageName(int number)
{
    switch (number) {
    case 0:
        return ButtonImage0;
    case 1:
        return ButtonImage1;
    case 6:
        return ButtonImage6;
    case 7:
        return ButtonImage7;
    case 8:
        return ButtonImage8;
    default:
        return std::nullopt;
    }
}
