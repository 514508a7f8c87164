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
        std::unique_ptr<TextLayout> layout;
    };

    struct Cache {
        std::list<Entry> entries; // most recently used first
        std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    };

    std::string KeyOf(
        std::string_view text, const UIFont& font, const TextLayout::Options& o, int alignment)
    {
        std::string key;
        key.reserve(text.size() + 64);
        key += font.fontName();
        key += '\x1f';
        key += std::to_string(font.pointSize());
        key += '\x1f';
        key += std::to_string(o.width);
        key += '\x1f';
        key += std::to_string(o.height);
        key += '\x1f';
        key += std::to_string(int(o.lineBreakMode));
        key += '\x1f';
        key += std::to_string(o.numberOfLines);
        key += o.singleLine ? 's' : 'm';
        key += std::to_string(alignment);
        key += '\x1f';
        key += text;
        return key;
    }

} // namespace

const TextLayout& CachedLayout(
    std::string_view text, const UIFont& font, const TextLayout::Options& options, int alignment)
{
    thread_local Cache cache;
    std::string key = KeyOf(text, font, options, alignment);
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        cache.entries.splice(cache.entries.begin(), cache.entries, it->second);
        return *it->second->layout;
    }
    auto layout = std::make_unique<TextLayout>(text, font, options);
    // Lines of a text broken at a width line up inside that width.
    if (pango_layout_get_width(layout->Pango()) >= 0) {
        PangoAlignment a = alignment == 1 ? PANGO_ALIGN_CENTER
            : alignment == 2              ? PANGO_ALIGN_RIGHT
                                          : PANGO_ALIGN_LEFT;
        pango_layout_set_alignment(layout->Pango(), a);
    }
    cache.entries.push_front(Entry { std::move(key), std::move(layout) });
    cache.index.emplace(cache.entries.front().key, cache.entries.begin());
    if (cache.entries.size() > CacheLimit) {
        cache.index.erase(cache.entries.back().key);
        cache.entries.pop_back();
    }
    return *cache.entries.front().layout;
}

} // namespace platform::render::detail
