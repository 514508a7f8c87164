/*
 * Builds entries. The constructors give each entry a new unique entryId and bound its title. The
 * record description fixes the stored field order. NavItemFromXml fills an entry from the
 * attributes of a server reply element and bounds every shown text before returning it.
 */
#include "core/NavItem.h"

#include "platform/foundation/Numbers.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UniqueId.h"
#include "platform/runtime/RecordDescription.h"
#include "platform/xml/XmlNavigator.h"

#include <utility>

NavItem::NavItem()
    : entryId(platform::NewUniqueId())
{
}

namespace {

void Cut(std::string& text)
{
    // Counting code points can't be quicker than this byte test, which most texts pass.
    if (text.size() > MaxEntryTextCodePoints)
        text = platform::CutToCodePoints(text, MaxEntryTextCodePoints);
}

} // namespace

NavItem::NavItem(std::string title)
    : NavItem()
{
    // Delegating to the default constructor first gives the entry its fresh entryId.
    this->title = std::move(title);
    Cut(this->title);
}

NavItem::NavItem(std::string title, std::string id)
    : NavItem(std::move(title))
{
    this->id = std::move(id);
}

const platform::RecordType& DescribeRecord(platform::TypeTag<NavItem>)
{
    static const platform::RecordType type
        = platform::RecordDescription<NavItem>("NavItem")
              .Field("id", &NavItem::id)
              .Field("isPlaylist", &NavItem::isPlaylist)
              .Field("isFolder", &NavItem::isFolder)
              .Field("coverId", &NavItem::coverId)
              .Field("size", &NavItem::size)
              .Field("entryId", &NavItem::entryId)
              .Field("durationSeconds", &NavItem::durationSeconds)
              .Field("bitRate", &NavItem::bitRate)
              .Field("title", &NavItem::title)
              .Field("album", &NavItem::album)
              .Field("artist", &NavItem::artist)
              .Field("genre", &NavItem::genre)
              .Field("year", &NavItem::year);
    return type;
}

void CutEntryTexts(NavItem& item)
{
    for (std::string* text : { &item.title, &item.album, &item.artist, &item.genre, &item.year })
        Cut(*text);
}

std::shared_ptr<NavItem> NavItemFromXml(const platform::XmlNavigator& element)
{
    // The default constructor supplies the fresh entryId and the member defaults that missing
    // attributes leave in place.
    auto item = std::make_shared<NavItem>();
    auto text = [&](const char* name, std::string& member) {
        if (auto value = element.Attribute(name))
            member = std::move(*value);
    };
    // The destructor runs on every return below, the early ones included, so the texts are cut
    // however far the reading got.
    struct CutScope {
        NavItem& item;
        ~CutScope() { CutEntryTexts(item); }
    } cut { *item };
    // False when the attribute is present but does not convert: the reading ends there.
    auto converted = [&](const char* name, auto& member, auto parse) {
        auto value = element.Attribute(name);
        if (!value)
            return true;
        auto parsed = parse(*value);
        if (!parsed)
            return false;
        member = *parsed;
        return true;
    };

    // Because of this order, a title attribute overrides name when an element carries both.
    text("name", item->title);
    text("title", item->title);
    text("coverArt", item->coverId);
    text("album", item->album);
    text("artist", item->artist);
    text("id", item->id);
    // The numeric attributes are read before year and genre, so a bad folder flag, size, duration
    // or bit rate also leaves those two at their defaults.
    if (!converted("isDir", item->isFolder, platform::ParseBool))
        return item;
    if (!converted("size", item->size, platform::ParseInt64))
        return item;
    if (!converted("duration", item->durationSeconds, platform::ParseInt32))
        return item;
    if (!converted("bitRate", item->bitRate, platform::ParseInt32))
        return item;
    text("year", item->year);
    text("genre", item->genre);
    return item;
}
