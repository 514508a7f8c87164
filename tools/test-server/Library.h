#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testserver {

struct Song {
    std::string id;
    std::string parentId; // the album's id
    std::string title;
    std::string album;
    std::string artist;
    std::string coverId; // empty when the album has no cover
    std::string year;
    std::string genre;
    int track = 0;
    long long size = 0;
    int durationSeconds = 0;
    int bitRate = 0; // kbit/s
    std::filesystem::path file;
};

struct Album {
    std::string id;
    std::string parentId; // the artist's id
    std::string name;
    std::string artist;
    std::string coverId;
    std::string year;
    std::string genre;
    std::vector<Song> songs;
};

struct Artist {
    std::string id;
    std::string name;
    std::vector<Album> albums;
};

struct Cover {
    std::string id;
    std::filesystem::path file;
    std::string contentType;
};

struct Playlist {
    std::string id;
    std::string name;
    std::vector<const Song*> entries;
};

// The music a server instance serves: a folder laid out artist/album/NN Title.mp3, read once at
// start and never changed afterwards, so every request thread may read it without a lock.
//
// Names come from folder and file names. An album folder may hold one image (its cover, the
// first .jpg, .jpeg or .png by name) and an album.txt with `year=` and `genre=` lines. Ids are
// derived from the paths inside the folder, so they stay the same across runs and copies.
class Library {
public:
    // Reads the folder. Throws platform::Failure (Io) when it can't be read, and (Format) when an
    // MP3 file holds no MP3 frame.
    static Library Load(const std::filesystem::path& root);

    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&&) = default;
    Library& operator=(Library&&) = default;

    const std::vector<Artist>& Artists() const { return artists; }
    const std::vector<Playlist>& Playlists() const { return playlists; }
    // Every song in library order (artist, album, track).
    const std::vector<const Song*>& Songs() const { return songs; }

    const Artist* FindArtist(const std::string& id) const;
    const Album* FindAlbum(const std::string& id) const;
    const Song* FindSong(const std::string& id) const;
    const Cover* FindCover(const std::string& id) const;
    const Playlist* FindPlaylist(const std::string& id) const;

    // Milliseconds since the epoch of the newest file: a changed copy of the library gets a new
    // stamp.
    long long Stamp() const { return stamp; }

private:
    void Index();

    std::vector<Artist> artists;
    std::vector<Playlist> playlists;
    std::vector<const Song*> songs;
    std::map<std::string, Cover> covers;
    std::map<std::string, const Artist*> artistsById;
    std::map<std::string, const Album*> albumsById;
    std::map<std::string, const Song*> songsById;
    long long stamp = 0;
};

// The index letter of an artist name: its first character in upper case ("#" for a digit).
std::string IndexLetter(const std::string& name);

// Lower case of ASCII and Latin-1 letters in UTF-8 text, for case-insensitive matching.
std::string FoldCase(const std::string& text);

} // namespace testserver
