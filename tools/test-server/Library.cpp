/*
 * Reads a music folder into nested artist, album and song records and answers lookups by id. Load
 * walks the folder three levels deep in sorted name order. It reads each album's album.txt and
 * first image, scans every MP3 for its length and bit rate, and raises the library stamp to the
 * newest file time it sees. Index then builds the id maps and the song list as pointers into those
 * nested vectors and derives the fixed playlists, so it runs only after the vectors are complete.
 * IndexLetter and FoldCase handle ASCII letters and two-byte Latin-1 letters in UTF-8 for indexing
 * and matching.
 */
#include "Library.h"

#include "Mp3Scan.h"
#include "platform/foundation/Failure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace testserver {

namespace fs = std::filesystem;
using platform::Failure;
using platform::FailureKind;

namespace {

    // Ids are a stable hash of the path inside the library folder, so they don't depend on where
    // the folder lies or on the order in which it was read.
    std::string MakeId(std::string_view prefix, const fs::path& relative)
    {
        // Each byte of the slash-separated relative path is XORed in and then the hash is
        // multiplied, so a relative path gives the same id on any system. The id is the prefix
        // followed by 16 lower-case hex digits, most significant first.
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : relative.generic_string()) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
        static constexpr char Digits[] = "0123456789abcdef";
        std::string id(prefix);
        for (int shift = 60; shift >= 0; shift -= 4)
            id += Digits[(hash >> shift) & 0xF];
        return id;
    }

    std::string LowerAscii(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    // Names starting with a dot are skipped at every level of the walk.
    bool IsHidden(const fs::path& path) { return path.filename().string().starts_with('.'); }

    // Entries of a folder sorted by name; hidden entries are left out.
    std::vector<fs::directory_entry> SortedEntries(const fs::path& folder)
    {
        std::vector<fs::directory_entry> entries;
        std::error_code error;
        // The error_code form stops the loop at the first failure instead of throwing
        // filesystem_error; that failure is then raised as Io.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (!IsHidden(it->path()))
                entries.push_back(*it);
        if (error)
            throw Failure(FailureKind::Io,
                "can't read the library folder " + folder.string() + ": " + error.message());
        // Sorting by file name makes the order of artists, albums and songs, and the choice of
        // first image as cover, independent of how the directory lists its entries.
        std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        return entries;
    }

    long long ModifiedMs(const fs::path& path)
    {
        struct stat info { };
        // A file that can't be stat'ed counts as 0 and so never raises the stamp; 12 s plus
        // 345678901 ns gives 12345 ms.
        if (::stat(path.c_str(), &info) != 0)
            return 0;
        return static_cast<long long>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    }

    std::string ReadFile(const fs::path& path)
    {
        // Read whole and in binary mode, so no bytes are translated.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw Failure(FailureKind::Io, "can't read " + path.string());
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // "07 - Title" gives track 7 and "Title"; a name without a leading number is all title.
    void SplitTrackName(const std::string& stem, int& track, std::string& title)
    {
        // At most four leading digits count, so the std::stoi below can't overflow.
        std::size_t digits = 0;
        while (digits < stem.size() && digits < 4
            && std::isdigit(static_cast<unsigned char>(stem[digits])))
            ++digits;
        std::size_t rest = digits;
        while (rest < stem.size()
            && (stem[rest] == ' ' || stem[rest] == '-' || stem[rest] == '.' || stem[rest] == '_'))
            ++rest;
        // The whole stem stays the title, with track 0, when there are no digits, no separator
        // after the digits, or nothing after the separators. So "7Seas" and "2020" stay titles,
        // while "01 Dawn" gives track 1 and "Dawn".
        if (digits == 0 || rest == digits || rest == stem.size()) {
            track = 0;
            title = stem;
            return;
        }
        track = std::stoi(stem.substr(0, digits));
        title = stem.substr(rest);
    }

    void ReadAlbumInfo(const fs::path& file, Album& album)
    {
        // A missing file reads as no lines. Later lines override earlier ones, unknown keys are
        // ignored, and the value is everything after the first '=', so "genre=a=b" gives "a=b".
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            auto key = line.substr(0, eq);
            auto value = line.substr(eq + 1);
            if (key == "year")
                album.year = value;
            else if (key == "genre")
                album.genre = value;
        }
    }

} // namespace

std::string IndexLetter(const std::string& name)
{
    // Empty names and names starting with a digit share "#". Other ASCII characters are
    // upper-cased, so "zephyr" gives "Z" and "'Til Dawn Trio" gives "'".
    if (name.empty())
        return "#";
    auto first = static_cast<unsigned char>(name[0]);
    if (std::isdigit(first))
        return "#";
    if (first < 0x80)
        return std::string(1, static_cast<char>(std::toupper(first)));
    // A two-byte Latin-1 letter: upper case is 0x20 below the lower case (U+00E0..U+00FE,
    // except the division sign).
    if (first == 0xC3 && name.size() >= 2) {
        // For example, é (C3 A9) becomes É (C3 89); a letter that is already upper case, such as
        // É, comes back as it is.
        auto second = static_cast<unsigned char>(name[1]);
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7)
            second = static_cast<unsigned char>(second - 0x20);
        return std::string { static_cast<char>(first), static_cast<char>(second) };
    }
    // Any other lead byte returns the whole UTF-8 character unchanged, with its length taken from
    // the lead byte; substr stops at the end of a shorter name.
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return name.substr(0, length);
}

std::string FoldCase(const std::string& text)
{
    // ASCII is lowered first. Then, in each C3 pair whose second byte is an upper-case Latin-1
    // letter (80..9E except 97), that byte is raised by 0x20, so "Échappée" becomes "échappée".
    // The extra ++i skips the second byte so it is never read as a lead byte.
    std::string folded = LowerAscii(text);
    for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
        if (static_cast<unsigned char>(folded[i]) != 0xC3)
            continue;
        auto second = static_cast<unsigned char>(folded[i + 1]);
        if (second >= 0x80 && second <= 0x9E && second != 0x97)
            folded[i + 1] = static_cast<char>(second + 0x20);
        ++i;
    }
    return folded;
}

Library Library::Load(const fs::path& root)
{
    std::error_code error;
    // A root that is missing, or that can't be checked, is an Io failure before anything is read.
    if (!fs::is_directory(root, error))
        throw Failure(FailureKind::Io, "the library folder " + root.string() + " does not exist");
    Library library;
    for (const auto& artistEntry : SortedEntries(root)) {
        // Only folders count at the artist and album levels; loose files there are ignored.
        if (!artistEntry.is_directory())
            continue;
        auto artistPath = fs::relative(artistEntry.path(), root);
        Artist artist;
        artist.name = artistEntry.path().filename().string();
        artist.id = MakeId("ar", artistPath);
        for (const auto& albumEntry : SortedEntries(artistEntry.path())) {
            if (!albumEntry.is_directory())
                continue;
            auto albumPath = fs::relative(albumEntry.path(), root);
            Album album;
            album.name = albumEntry.path().filename().string();
            album.id = MakeId("al", albumPath);
            album.parentId = artist.id;
            album.artist = artist.name;
            // Song paths are gathered first and turned into songs after the loop. This way every
            // song gets the album's year, genre and cover, whether album.txt and the image sort
            // before or after it.
            std::vector<fs::path> songFiles;
            for (const auto& fileEntry : SortedEntries(albumEntry.path())) {
                if (!fileEntry.is_regular_file())
                    continue;
                // Extensions are compared in lower case, so .MP3 and .Png count, while the name
                // album.txt must match exactly.
                auto extension = LowerAscii(fileEntry.path().extension().string());
                // Every regular file in an album folder raises the stamp, covers and album.txt
                // included.
                library.stamp = std::max(library.stamp, ModifiedMs(fileEntry.path()));
                if (extension == ".mp3") {
                    songFiles.push_back(fileEntry.path());
                } else if (fileEntry.path().filename() == "album.txt") {
                    ReadAlbumInfo(fileEntry.path(), album);
                } else if (album.coverId.empty()
                    && (extension == ".jpg" || extension == ".jpeg" || extension == ".png")) {
                    Cover cover;
                    cover.id = MakeId("c", fs::relative(fileEntry.path(), root));
                    cover.file = fileEntry.path();
                    cover.contentType = extension == ".png" ? "image/png" : "image/jpeg";
                    album.coverId = cover.id;
                    library.covers.emplace(cover.id, cover);
                }
            }
            for (const auto& file : songFiles) {
                Song song;
                SplitTrackName(file.stem().string(), song.track, song.title);
                song.id = MakeId("s", fs::relative(file, root));
                song.parentId = album.id;
                song.album = album.name;
                song.artist = artist.name;
                song.coverId = album.coverId;
                song.year = album.year;
                song.genre = album.genre;
                song.file = file;
                // Each MP3 is read whole so its frames can be scanned. The size is the file's byte
                // count, and the length is rounded to whole seconds, so 2.6 s gives 3.
                std::string bytes = ReadFile(file);
                auto summary = ScanMp3(bytes);
                if (!summary)
                    throw Failure(FailureKind::Format, file.string() + " holds no MP3 audio");
                song.size = static_cast<long long>(bytes.size());
                song.durationSeconds = static_cast<int>(std::lround(summary->seconds));
                song.bitRate = summary->bitRate;
                album.songs.push_back(std::move(song));
            }
            artist.albums.push_back(std::move(album));
        }
        library.artists.push_back(std::move(artist));
    }
    // Index takes the addresses of elements, so it must run after every vector is final. Moving
    // the library afterwards keeps those buffers, and with them the addresses.
    library.Index();
    return library;
}

void Library::Index()
{
    for (const auto& artist : artists) {
        // emplace keeps the first entry if two paths ever hash to the same id.
        artistsById.emplace(artist.id, &artist);
        for (const auto& album : artist.albums) {
            albumsById.emplace(album.id, &album);
            for (const auto& song : album.songs) {
                songsById.emplace(song.id, &song);
                songs.push_back(&song);
            }
        }
    }
    // A few fixed playlists over whatever the folder holds, one of them empty.
    Playlist evening { "p1", "Evening", {} };
    Playlist everything { "p2", "Everything & More", {} };
    Playlist longTakes { "p3", "Long \"Takes\"", {} };
    Playlist empty { "p4", "Empty", {} };
    // Evening takes every fourth song starting with the first, Everything takes all of them, and
    // Long Takes those of 20 s or more. With 6 generated songs, Evening holds songs 0 and 4 and
    // Long Takes only song 5, the 30 s one.
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (i % 4 == 0)
            evening.entries.push_back(songs[i]);
        everything.entries.push_back(songs[i]);
        if (songs[i]->durationSeconds >= 20)
            longTakes.entries.push_back(songs[i]);
    }
    playlists = { evening, everything, longTakes, empty };
}

const Artist* Library::FindArtist(const std::string& id) const
{
    // Unknown ids give null; each pointer stays valid as long as the library does.
    auto it = artistsById.find(id);
    return it == artistsById.end() ? nullptr : it->second;
}

const Album* Library::FindAlbum(const std::string& id) const
{
    auto it = albumsById.find(id);
    return it == albumsById.end() ? nullptr : it->second;
}

const Song* Library::FindSong(const std::string& id) const
{
    auto it = songsById.find(id);
    return it == songsById.end() ? nullptr : it->second;
}

const Cover* Library::FindCover(const std::string& id) const
{
    auto it = covers.find(id);
    // Covers live in the map itself, so the pointer is to the map's own element.
    return it == covers.end() ? nullptr : &it->second;
}

const Playlist* Library::FindPlaylist(const std::string& id) const
{
    // A linear search over the four fixed playlists, in p1..p4 order.
    for (const auto& playlist : playlists)
        if (playlist.id == id)
            return &playlist;
    return nullptr;
}

} // namespace testserver
