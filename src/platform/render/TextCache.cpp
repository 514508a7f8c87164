/*
 * Keeps up to CacheLimit laid-out texts per thread in a least-recently-used list, found through a
 * hash map keyed by bytes built from font, layout options, alignment and text. A hit moves its
 * entry to the front and returns it; a miss lays the text out, applies alignment, measures it
 * once, puts it first and evicts the oldest entry when the list passes the limit.
 */
#include "platform/render/TextCache.h"

#include <pango/pango-layout.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform::render::detail {

namespace {

    // Enough for several screens of rows; a layout is a few kilobytes.
    constexpr std::size_t CacheLimit = 512;

    struct Entry {
        std::string key;
        CachedText text;
    };

    struct Cache {
        std::list<Entry> entries; // most recently used first
        // The map's keys view the strings held in the list entries; list nodes never move, so each
        // view stays valid until its entry is erased.
        std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    };

    template <typename T> void AppendBytes(std::string& key, const T& value)
    {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    // Numbers go in as their bytes: the key is made for every text of every frame.
    std::string KeyOf(
        std::string_view text, const UIFont& font, const TextLayout::Options& o, int alignment)
    {
        std::string key;
        key.reserve(text.size() + font.fontName().size() + 48);
        AppendBytes(key, font.pointSize());
        AppendBytes(key, o.width);
        AppendBytes(key, o.height);
        AppendBytes(key, int(o.lineBreakMode));
        AppendBytes(key, o.numberOfLines);
        AppendBytes(key, o.singleLine);
        AppendBytes(key, alignment);
        // The name's length goes before the name, so a name and text split differently, such as
        // "ab" + "c" and "a" + "bc", give different keys.
        AppendBytes(key, font.fontName().size());
        key += font.fontName();
        key += text;
        return key;
    }

} // namespace

const CachedText& CachedLayout(
    std::string_view text, const UIFont& font, const TextLayout::Options& options, int alignment)
{
    thread_local Cache cache;
    std::string key = KeyOf(text, font, options, alignment);
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        // splice relinks the node to the front without copying it, so the map's iterator and key
        // view stay valid.
        cache.entries.splice(cache.entries.begin(), cache.entries, it->second);
        return it->second->text;
    }
    CachedText made;
    made.layout = std::make_unique<TextLayout>(text, font, options);
    PangoLayout* pango = made.layout->Pango();
    // Lines of a text broken at a width line up inside that width.
    if (pango_layout_get_width(pango) >= 0) {
        PangoAlignment a = alignment == 1 ? PANGO_ALIGN_CENTER
            : alignment == 2              ? PANGO_ALIGN_RIGHT
                                          : PANGO_ALIGN_LEFT;
        pango_layout_set_alignment(pango, a);
    }
    made.size = made.layout->Size();
    made.width = made.layout->Width();
    made.ellipsized = pango_layout_is_ellipsized(pango) != FALSE;
    PangoRectangle ink;
    pango_layout_get_extents(pango, &ink, nullptr);
    // Pango extents are in Pango units, and dividing by PANGO_SCALE brings them to the layout's
    // own units.
    made.ink = CGRectMake(double(ink.x) / PANGO_SCALE, double(ink.y) / PANGO_SCALE,
        double(ink.width) / PANGO_SCALE, double(ink.height) / PANGO_SCALE);
    cache.entries.push_front(Entry { std::move(key), std::move(made) });
    cache.index.emplace(cache.entries.front().key, cache.entries.begin());
    // The new entry is at the front, so evicting from the back never removes the one about to be
    // returned.
    if (cache.entries.size() > CacheLimit) {
        cache.index.erase(cache.entries.back().key);
        cache.entries.pop_back();
    }
    return cache.entries.front().text;
}

} // namespace platform::render::detail
