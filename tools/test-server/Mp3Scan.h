#pragma once

#include <optional>
#include <string_view>

namespace testserver {

struct Mp3Summary {
    double seconds = 0;
    int bitRate = 0; // average kbit/s over the audio frames
};

// Walks the MPEG audio frames of an MP3 file's bytes (after any ID3v2 tag). Nothing when no frame
// is found.
std::optional<Mp3Summary> ScanMp3(std::string_view bytes);

} // namespace testserver
