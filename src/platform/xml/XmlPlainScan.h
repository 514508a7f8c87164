#pragma once

// Shared by the files of this folder (and their tests) only.

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform::detail {

// What a scan reports, in document order, as the library's events would report it: element
// starts by name, element ends, and texts (possibly in pieces, references already replaced).
class PlainEvents {
public:
    virtual void Start(std::string_view name) = 0;
    virtual void End() = 0;
    virtual void Text(std::string_view text) = 0;

protected:
    ~PlainEvents() = default;
};

// Reads a document in the plain form our own writer makes, without the library: the exact
// declaration `<?xml version="1.0" encoding="UTF-8"?>`, one root, elements without attributes
// or prefixes, texts of valid UTF-8 characters (no carriage return) with the five predefined
// references and character references, white space (space, tab, line feed) outside the root.
//
// Returns false as soon as the document leaves that form, including every document the
// library would refuse; the events given so far must then be dropped and the document parsed
// by the library, which decides about it. True only for documents the library reads to the
// same events. What the events or the pieces throw goes to the caller.
// The pieces are pulled as XmlPieces are: the next bytes into buffer, at most capacity, 0 at
// the end.
bool ScanPlainDocument(const std::function<std::size_t(char* buffer, std::size_t capacity)>& pieces,
    PlainEvents& events);

} // namespace platform::detail
