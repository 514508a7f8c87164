#include "platform/xml/XmlSerializer.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Failure.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLibrary.h"

#include <libxml/tree.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>

namespace platform {

namespace {

    struct DocFree {
        void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
    };

    [[noreturn]] void FailRead(const std::string& text)
    {
        throw Failure(FailureKind::Format, text);
    }

    template <typename Number> std::string NumberText(Number value)
    {
        // std::to_chars writes the shortest text that reads back exactly, in no locale.
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    std::string_view TrimXmlSpace(std::string_view text)
    {
        constexpr std::string_view space = " \t\r\n";
        size_t start = text.find_first_not_of(space);
        if (start == std::string_view::npos)
            return {};
        size_t end = text.find_last_not_of(space);
        return text.substr(start, end - start + 1);
    }

    template <typename Number> Number ParseNumber(std::string_view text, const std::string& member)
    {
        std::string_view digits = TrimXmlSpace(text);
        Number value {};
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || result.ec != std::errc()
            || result.ptr != digits.data() + digits.size())
            FailRead("member " + member + " holds no number in range: " + std::string(digits));
        return value;
    }

    bool Written(const MemberDescription& member)
    {
        if (member.HasMark(XmlSerializer::NotWrittenMark) || member.Type() == ValueType::Image)
            return false;
        return !member.IsReadOnly();
    }

    std::string ValueText(const MemberDescription& member, ConstRecordRef record)
    {
        MemberValue value = member.Read(record);
        switch (member.Type()) {
        case ValueType::Text:
            return std::get<std::string>(value);
        case ValueType::Bool:
            return std::get<bool>(value) ? "true" : "false";
        case ValueType::Int32:
            return NumberText(std::get<std::int32_t>(value));
        case ValueType::Int64:
            return NumberText(std::get<std::int64_t>(value));
        case ValueType::Float32:
            return NumberText(std::get<float>(value));
        case ValueType::DateTime:
            return NumberText(std::get<Date>(value).UnixMilliseconds());
        case ValueType::Enumeration: {
            std::int64_t number = std::get<std::int64_t>(value);
            const EnumerationType::Member* named = member.Enumeration().FindByValue(number);
            // A value without a name could not be read back; failing keeps the old file.
            if (!named)
                throw Failure(FailureKind::ArgumentOutOfRange,
                    "member " + member.Name() + " holds " + std::to_string(number)
                        + ", which names no member of " + member.Enumeration().Name());
            return named->name;
        }
        case ValueType::Image:
        case ValueType::Record:
        case ValueType::RecordList:
            break;
        }
        throw Failure(FailureKind::InvalidOperation, "member " + member.Name() + " is no value");
    }

    xmlNodePtr AddElement(xmlNodePtr parent, const std::string& name)
    {
        xmlNodePtr element = xmlNewChild(parent, nullptr, detail::XmlText(name.c_str()), nullptr);
        if (!element)
            throw Failure(FailureKind::General, "cannot build element " + name);
        return element;
    }

    void WriteMembers(xmlNodePtr element, ConstRecordRef record);

    void WriteListElements(xmlNodePtr element, ConstRecordListRef list)
    {
        const std::string& name = list.ElementType().Name();
        for (size_t i = 0; i < list.Size(); ++i) {
            ConstRecordRef item = list.At(i);
            if (item.IsNothing())
                continue;
            WriteMembers(AddElement(element, name), item);
        }
    }

    void WriteMembers(xmlNodePtr element, ConstRecordRef record)
    {
        for (const MemberDescription& member : record.Type().Members()) {
            if (!Written(member))
                continue;
            xmlNodePtr child = AddElement(element, member.Name());
            switch (member.Type()) {
            case ValueType::Record:
                WriteMembers(child, member.Nested(record));
                break;
            case ValueType::RecordList:
                WriteListElements(child, member.List(record));
                break;
            default: {
                // Added as a text node of its own: the content is taken as it is, never read
                // for entity references, and escaped when the document is written.
                std::string text = ValueText(member, record);
                if (!text.empty())
                    xmlNodeAddContentLen(
                        child, detail::XmlText(text.c_str()), static_cast<int>(text.size()));
            }
            }
        }
    }

    template <typename Fill> std::string WriteDocument(const std::string& rootName, Fill fill)
    {
        InitializeXml();
        detail::XmlErrorCapture errors;
        std::unique_ptr<xmlDoc, DocFree> doc(xmlNewDoc(detail::XmlText("1.0")));
        if (!doc)
            throw Failure(FailureKind::General, errors.Describe("cannot build an XML document"));
        xmlNodePtr root
            = xmlNewDocNode(doc.get(), nullptr, detail::XmlText(rootName.c_str()), nullptr);
        if (!root)
            throw Failure(
                FailureKind::General, errors.Describe("cannot build element " + rootName));
        xmlDocSetRootElement(doc.get(), root);
        fill(root);

        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
        if (!text)
            throw Failure(FailureKind::General, errors.Describe("cannot write an XML document"));
        std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
        xmlFree(text);
        return result;
    }

    void ReadMembers(const XmlNavigator& element, RecordRef record);

    void ReadListElements(const XmlNavigator& element, RecordListRef list)
    {
        list.Clear();
        const std::string& name = list.ElementType().Name();
        for (const XmlNavigator& child : element.Children()) {
            if (child.LocalName() == name)
                ReadMembers(child, list.Append());
        }
    }

    MemberValue ParseValue(const MemberDescription& member, const std::string& text)
    {
        switch (member.Type()) {
        case ValueType::Text:
            return text;
        case ValueType::Bool: {
            std::string_view word = TrimXmlSpace(text);
            if (word == "true")
                return true;
            if (word == "false")
                return false;
            FailRead("member " + member.Name() + " holds no boolean: " + std::string(word));
        }
        case ValueType::Int32:
            return ParseNumber<std::int32_t>(text, member.Name());
        case ValueType::Int64:
            return ParseNumber<std::int64_t>(text, member.Name());
        case ValueType::Float32:
            return ParseNumber<float>(text, member.Name());
        case ValueType::DateTime:
            return Date::FromUnixMilliseconds(ParseNumber<std::int64_t>(text, member.Name()));
        case ValueType::Enumeration: {
            std::string_view name = TrimXmlSpace(text);
            const EnumerationType::Member* named = member.Enumeration().FindByName(name);
            if (!named)
                FailRead(std::string(name) + " is no member of " + member.Enumeration().Name());
            return named->value;
        }
        case ValueType::Image:
        case ValueType::Record:
        case ValueType::RecordList:
            break;
        }
        throw Failure(FailureKind::InvalidOperation, "member " + member.Name() + " is no value");
    }

    void ReadMembers(const XmlNavigator& element, RecordRef record)
    {
        const RecordType& type = record.Type();
        for (const XmlNavigator& child : element.Children()) {
            const MemberDescription* member = type.FindMember(child.LocalName());
            if (!member || member->Type() == ValueType::Image || member->IsReadOnly())
                continue;
            switch (member->Type()) {
            case ValueType::Record:
                ReadMembers(child, member->Nested(record));
                break;
            case ValueType::RecordList:
                ReadListElements(child, member->List(record));
                break;
            default:
                member->Write(record, ParseValue(*member, child.Value()));
            }
        }
    }

    void RequireRoot(const XmlNavigator& element, const std::string& name)
    {
        if (element.Kind() != XmlNodeKind::Element || element.LocalName() != name)
            FailRead("the document is no " + name + " (its root is " + element.LocalName() + ")");
    }

} // namespace

std::string XmlSerializer::ListElementName(const RecordType& elementType)
{
    return elementType.Name() + "List";
}

std::string XmlSerializer::WriteRecord(ConstRecordRef record)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "no record to write");
    return WriteDocument(
        record.Type().Name(), [&](xmlNodePtr root) { WriteMembers(root, record); });
}

std::string XmlSerializer::WriteList(ConstRecordListRef list)
{
    return WriteDocument(ListElementName(list.ElementType()),
        [&](xmlNodePtr root) { WriteListElements(root, list); });
}

void XmlSerializer::ReadRecord(const XmlNavigator& element, RecordRef record)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "no record to read into");
    RequireRoot(element, record.Type().Name());
    ReadMembers(element, record);
}

void XmlSerializer::ReadRecord(std::string_view text, RecordRef record)
{
    ReadRecord(XmlDocument::Parse(text).Root(), record);
}

void XmlSerializer::ReadList(const XmlNavigator& element, RecordListRef list)
{
    RequireRoot(element, ListElementName(list.ElementType()));
    ReadListElements(element, list);
}

void XmlSerializer::ReadList(std::string_view text, RecordListRef list)
{
    ReadList(XmlDocument::Parse(text).Root(), list);
}

} // namespace platform
