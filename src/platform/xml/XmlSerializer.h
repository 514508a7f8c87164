#pragma once

#include "platform/runtime/MemberDescription.h"
#include "platform/runtime/RecordDescription.h"
#include "platform/xml/XmlDocument.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes and reads described records as UTF-8 XML documents.
//
// A record is one element named after its record type, holding one child element per member
// in declaration order, named after the member. Texts are written as they are (an empty text as
// an empty element); booleans as true and false; integers in decimal; floats as the shortest
// decimal text that reads back as the same float (locale-independent); dates as decimal Unix
// milliseconds; enumerations by the name of their value. A nested record is a member element
// holding that record's member elements; a list member holds one element per record, named
// after the element type. A list as a whole is a root element named after the element type with
// "List" appended, holding one element per record in list order.
//
// Not written: read-only properties (they could not be read back), image members, members
// marked NotWrittenMark, and empty elements of lists of shared pointers. Read back: every
// writable member found, NotWrittenMark members included (so a file from an older version can
// still give a value that newer files no longer hold).
//
// Reading starts from the record the caller gives (normally fresh from its parameterless
// constructor): elements of unknown names are ignored and members without an element keep
// their values. A document that does not parse, a root of another name, a value that does not
// convert (a number out of range, a boolean other than true or false) and an enumeration name
// that is no member of the enumeration all fail the whole read with Format; the record may
// then hold part of the file and should be dropped.
//
// Stateless; any thread may call it for records no other thread touches.
class XmlSerializer {
public:
    // Marks a member that is read from files but never written.
    static constexpr std::string_view NotWrittenMark = "XmlNotWritten";

    static std::string WriteRecord(ConstRecordRef record);
    static std::string WriteList(ConstRecordListRef list);
    // The same text handed to write in pieces, in order, as it is made: a long list is never
    // held whole.
    using TextPieces = std::function<void(std::string_view)>;
    static void WriteRecord(ConstRecordRef record, const TextPieces& write);
    static void WriteList(ConstRecordListRef list, const TextPieces& write);

    static void ReadRecord(const XmlNavigator& element, RecordRef record);
    static void ReadRecord(std::string_view text, RecordRef record);
    // Clears the list, then appends one record per element of the element type's name.
    static void ReadList(const XmlNavigator& element, RecordListRef list);
    static void ReadList(std::string_view text, RecordListRef list);

    // The root element name of a list of that element type.
    static std::string ListElementName(const RecordType& elementType);

    template <DescribedRecord T> static std::string Write(const T& record)
    {
        return WriteRecord(RecordOf(record));
    }
    template <typename List>
    requires detail::RecordListTraits<List>::value static std::string Write(const List& list)
    {
        return WriteList(RecordListOf(list));
    }
    template <DescribedRecord T> static void Write(const T& record, const TextPieces& write)
    {
        WriteRecord(RecordOf(record), write);
    }
    template <typename List>
    requires detail::RecordListTraits<List>::value static void Write(
        const List& list, const TextPieces& write)
    {
        WriteList(RecordListOf(list), write);
    }

    // A T from its parameterless constructor, filled from the document or text. A text is read
    // as it is parsed, without building its document.
    template <typename T, typename Source> static T Read(const Source& source)
    {
        T value {};
        if constexpr (detail::RecordListTraits<T>::value)
            ReadList(Element(source), RecordListOf(value));
        else
            ReadRecord(Element(source), RecordOf(value));
        return value;
    }

    // A T read from a file's text. Fails with Io when the file cannot be read, else as Read.
    // The file is read as it is parsed, a piece at a time.
    template <typename T> static T ReadFile(const std::filesystem::path& path)
    {
        T value {};
        if constexpr (detail::RecordListTraits<T>::value)
            ReadListFile(path, RecordListOf(value));
        else
            ReadRecordFile(path, RecordOf(value));
        return value;
    }
    static void ReadRecordFile(const std::filesystem::path& path, RecordRef record);
    static void ReadListFile(const std::filesystem::path& path, RecordListRef list);

private:
    static XmlNavigator Element(const XmlDocument& document) { return document.Root(); }
    static XmlNavigator Element(const XmlNavigator& element) { return element; }
    static std::string_view Element(std::string_view text) { return text; }
};

} // namespace platform
