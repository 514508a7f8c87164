#pragma once

#include "platform/runtime/MemberDescription.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class XmlNavigator;
}

// The most code points an entry keeps of each text it shows (title, album, artist, genre,
// year). No real one comes near it; a longer one, held in queues and caches, would stall every
// screen that lays it out. A longer text keeps its start and ends in "…".
inline constexpr std::size_t MaxEntryTextCodePoints = 1000;

// One entry of every list the program shows or keeps: index entries, folder contents,
// playlists and their entries, search and random results, the play queue and the favourites.
// Entries are shared by reference between lists (std::shared_ptr) and not changed once built.
// The member order is the order of the stored form.
struct NavItem {
    // Every constructor gives the entry a fresh entryId and cuts the title to
    // MaxEntryTextCodePoints.
    NavItem();
    explicit NavItem(std::string title);
    NavItem(std::string title, std::string id);

    std::string id; // the server's id; also the entry's file name in the favourites and audio cache
    bool isPlaylist = false;
    bool isFolder = true; // a container (index entry, folder, playlist) rather than a song
    std::string coverId;
    std::int64_t size = 0; // bytes, as the server reports them
    std::string entryId; // identity of this entry, above all in the play queue
    std::int32_t durationSeconds = 0;
    std::int32_t bitRate = 0;
    std::string title;
    std::string album;
    std::string artist;
    std::string genre;
    std::string year; // as the server writes it; never parsed

    // Two objects are the same queue entry exactly when their entry ids are equal; the same
    // song added twice through two objects is two entries.
    bool IsSameEntry(const NavItem& other) const { return entryId == other.entryId; }
};

const platform::RecordType& DescribeRecord(platform::TypeTag<NavItem>);

// Cuts each shown text of the entry to MaxEntryTextCodePoints, for entries read back from
// files that an earlier version wrote without the bound. Pure.
void CutEntryTexts(NavItem& item);

// Reads one element of a server reply into a new entry (fresh entryId), its shown texts cut to
// MaxEntryTextCodePoints. Attributes are read in
// a fixed order; a folder flag that is no boolean word, or a size, duration or bit rate that is
// no decimal integer in range, ends the reading there, silently: that member and every later
// one keep their defaults. Missing attributes keep defaults too. Never fails; any thread.
std::shared_ptr<NavItem> NavItemFromXml(const platform::XmlNavigator& element);
