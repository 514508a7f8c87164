#include "platform/xml/XmlSerializer.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Failure.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLibrary.h"
#include "platform/xml/XmlPlainScan.h"

#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

namespace platform {

namespace {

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

    // Writes the text of a document straight from the records, laid out exactly as libxml2's
    // indented dump lays out the tree of elements and texts they make, without building that
    // tree: saving a long queue then costs about the size of its text.
    //
    // Given a sink, the text goes to it in pieces of about PieceBytes as it is made, so a long
    // queue is never held whole.
    class DocumentText {
    public:
        explicit DocumentText(const XmlSerializer::TextPieces* sink = nullptr)
            : sink(sink)
        {
            out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        }

        void Record(std::string_view name, ConstRecordRef record, int depth)
        {
            Container(name, depth, [&] { Members(record, depth + 1); });
        }
        void List(std::string_view name, ConstRecordListRef list, int depth)
        {
            Container(name, depth, [&] { ListElements(list, depth + 1); });
        }

        std::string Take()
        {
            out += '\n';
            return std::move(out);
        }

        void Finish()
        {
            out += '\n';
            (*sink)(out);
            out.clear();
        }

    private:
        static constexpr std::size_t PieceBytes = 64 * 1024;

        // Where the text stands, counting what went to the sink.
        std::size_t Position() const { return handedOut + out.size(); }

        // An element holding only elements: each child on a line of its own, indented by depth;
        // without children an empty-element tag.
        template <typename Children>
        void Container(std::string_view name, int depth, Children children)
        {
            out += '<';
            out += name;
            std::size_t before = Position();
            out += '>';
            std::size_t opened = Position();
            children();
            // Nothing went to the sink meanwhile: only a written child hands text out.
            if (Position() == opened) {
                out.resize(before - handedOut);
                out += "/>";
                return;
            }
            NewLine(depth);
            out += "</";
            out += name;
            out += '>';
        }

        void NewLine(int depth)
        {
            // libxml2 stops indenting deeper than this many levels.
            constexpr int MaxIndentLevels = 30;
            out += '\n';
            out.append(std::size_t(2 * std::min(depth, MaxIndentLevels)), ' ');
        }

        void ListElements(ConstRecordListRef list, int depth)
        {
            const std::string& name = list.ElementType().Name();
            std::size_t size = list.Size();
            for (size_t i = 0; i < size; ++i) {
                ConstRecordRef item = list.At(i);
                if (item.IsNothing())
                    continue;
                std::size_t before = out.size();
                NewLine(depth);
                Record(name, item, depth);
                if (sink) {
                    if (out.size() >= PieceBytes) {
                        (*sink)(out);
                        handedOut += out.size();
                        out.clear();
                    }
                    continue;
                }
                // Room for the rest at the first element's size and a margin, so a long list
                // is not copied again and again as the text grows.
                if (i == 0 && size > 1)
                    out.reserve(out.size() + (out.size() - before) * (size - 1) * 5 / 4);
            }
        }

        void Members(ConstRecordRef record, int depth)
        {
            for (const MemberDescription& member : record.Type().Members()) {
                if (!Written(member))
                    continue;
                NewLine(depth);
                switch (member.Type()) {
                case ValueType::Record:
                    Record(member.Name(), member.Nested(record), depth);
                    break;
                case ValueType::RecordList:
                    List(member.Name(), member.List(record), depth);
                    break;
                default:
                    Value(member.Name(), ValueText(member, record));
                }
            }
        }

        void Value(std::string_view name, std::string_view text)
        {
            // A text ends at a NUL, as the library's texts do.
            text = text.substr(0, text.find('\0'));
            out += '<';
            out += name;
            if (text.empty()) {
                out += "/>";
                return;
            }
            out += '>';
            for (char c : text) {
                switch (c) {
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '\r':
                    out += "&#13;";
                    break;
                default:
                    out += c;
                }
            }
            out += "</";
            out += name;
            out += '>';
        }

        const XmlSerializer::TextPieces* sink;
        std::string out;
        std::size_t handedOut = 0; // bytes already given to the sink
    };

    void ReadMembers(const XmlNavigator& element, RecordRef record);

    void ReadListElements(const XmlNavigator& element, RecordListRef list)
    {
        list.Clear();
        const std::string& name = list.ElementType().Name();
        for (const XmlNavigator& child : element.ChildElements()) {
            if (child.LocalNameView() == name)
                ReadMembers(child, list.Append());
        }
    }

    MemberValue ParseValue(const MemberDescription& member, std::string_view text)
    {
        switch (member.Type()) {
        case ValueType::Text:
            return std::string(text);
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

    // A text becomes the record's string here, with its one copy out of the document.
    void ReadValue(const MemberDescription& member, RecordRef record, std::string_view text)
    {
        if (member.Type() == ValueType::Text)
            member.WriteText(record, text);
        else
            member.Write(record, ParseValue(member, text));
    }

    void ReadMembers(const XmlNavigator& element, RecordRef record)
    {
        const RecordType& type = record.Type();
        std::string scratch;
        for (const XmlNavigator& child : element.ChildElements()) {
            const MemberDescription* member = type.FindMember(child.LocalNameView());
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
                ReadValue(*member, record, child.ValueView(scratch));
            }
        }
    }

    void RequireRoot(const XmlNavigator& element, const std::string& name)
    {
        if (element.Kind() != XmlNodeKind::Element || element.LocalName() != name)
            FailRead("the document is no " + name + " (its root is " + element.LocalName() + ")");
    }

    // Reads a record or a list straight from the parser's events, with the rules of the tree
    // walk above, so a long file is read in about the memory of its records instead of that of
    // its tree.
    class StreamingRead : public detail::XmlEventContext, private detail::PlainEvents {
    public:
        // Into the record (when list is null) or the list; the root must be named rootName.
        StreamingRead(std::string rootName, RecordRef record, const RecordListRef* list)
            : rootName(std::move(rootName))
            , rootRecord(record)
            , rootList(list)
        {
        }

        void Run(std::string_view text)
        {
            detail::ParseEvents(text, Handlers(), *this);
            if (failure)
                std::rethrow_exception(failure);
        }

        // True when the file was read without the library (see ScanPlainDocument).
        bool RunPlain(detail::XmlFile& file)
        {
            return detail::ScanPlainDocument(
                [&](char* buffer, std::size_t capacity) { return file.Read(buffer, capacity); },
                *this);
        }

        void Run(const std::filesystem::path& path)
        {
            detail::XmlFile file(path);
            detail::ParseEvents(
                [&](char* buffer, std::size_t capacity) { return file.Read(buffer, capacity); },
                Handlers(), *this);
            if (failure)
                std::rethrow_exception(failure);
        }

    private:
        enum class Kind {
            Record, // a record's element: its children are members
            List, // a list's element: its children are records
            Value, // a member's element: its text, however deep, is the value
            Skipped, // an element of no member: everything inside is ignored
        };
        struct Frame {
            explicit Frame(Kind kind, RecordRef record = {}, const RecordListRef* list = nullptr,
                const MemberDescription* member = nullptr)
                : kind(kind)
                , record(record)
                , list(list)
                , member(member)
            {
            }

            Kind kind;
            RecordRef record; // Record; Value: the record the member belongs to
            const RecordListRef* list; // List (the root's, or one in lists)
            const MemberDescription* member; // Value
            int depth = 0; // Value and Skipped: elements open inside it
            std::size_t nextMember = 0; // Record: where the member after the last one met is
        };

        static xmlSAXHandler Handlers()
        {
            xmlSAXHandler handlers {};
            handlers.startElementNs = &StreamingRead::OnStart;
            handlers.endElementNs = &StreamingRead::OnEnd;
            handlers.characters = &StreamingRead::OnText;
            handlers.ignorableWhitespace = &StreamingRead::OnText;
            handlers.cdataBlock = &StreamingRead::OnText;
            return handlers;
        }

        // The parser hands back the context it was given: the event context within this.
        static StreamingRead& From(void* context)
        {
            return static_cast<StreamingRead&>(*static_cast<detail::XmlEventContext*>(context));
        }

        static void OnStart(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*,
            int, const xmlChar**, int, int, const xmlChar**)
        {
            From(context).Guarded(
                [&](StreamingRead& self) { self.Start(detail::View(localName)); });
        }
        static void OnEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
        {
            From(context).Guarded([](StreamingRead& self) { self.End(); });
        }
        static void OnText(void* context, const xmlChar* text, int length)
        {
            StreamingRead& self = From(context);
            if (!self.failure)
                self.Text(
                    std::string_view(reinterpret_cast<const char*>(text), std::size_t(length)));
        }

        // A failure must not unwind through the parser: it is kept, and the parser stopped.
        template <typename Step> void Guarded(Step step)
        {
            if (failure)
                return;
            try {
                step(*this);
            } catch (...) {
                failure = std::current_exception();
                stopped = true;
                xmlStopParser(parser);
            }
        }

        void Text(std::string_view piece) override
        {
            if (!frames.empty() && frames.back().kind == Kind::Value)
                text.append(piece);
        }

        void Start(std::string_view name) override
        {
            if (frames.empty()) {
                if (name != rootName)
                    FailRead("the document is no " + rootName + " (its root is " + std::string(name)
                        + ")");
                if (rootList) {
                    rootList->Clear();
                    frames.emplace_back(Kind::List, RecordRef(), rootList);
                } else {
                    frames.emplace_back(Kind::Record, rootRecord);
                }
                return;
            }
            Frame& top = frames.back();
            switch (top.kind) {
            case Kind::Value:
            case Kind::Skipped:
                ++top.depth;
                return;
            case Kind::List:
                if (name == top.list->ElementType().Name())
                    frames.emplace_back(Kind::Record, top.list->Append());
                else
                    frames.emplace_back(Kind::Skipped);
                return;
            case Kind::Record:
                break;
            }
            RecordRef record = top.record;
            const MemberDescription* member = FindMember(top, name);
            if (!member || member->Type() == ValueType::Image || member->IsReadOnly()) {
                frames.emplace_back(Kind::Skipped);
                return;
            }
            switch (member->Type()) {
            case ValueType::Record:
                frames.emplace_back(Kind::Record, member->Nested(record));
                return;
            case ValueType::RecordList: {
                const RecordListRef& list = lists.emplace_back(member->List(record));
                list.Clear();
                frames.emplace_back(Kind::List, RecordRef(), &list);
                return;
            }
            default:
                text.clear();
                frames.emplace_back(Kind::Value, record, nullptr, member);
            }
        }

        // Members come in declaration order, as they are written, so the one after the last
        // member met is tried first.
        static const MemberDescription* FindMember(Frame& frame, std::string_view name)
        {
            const RecordType& type = frame.record.Type();
            const std::vector<MemberDescription>& members = type.Members();
            std::size_t at = frame.nextMember;
            if (at >= members.size() || members[at].Name() != name) {
                const MemberDescription* found = type.FindMember(name);
                if (!found)
                    return nullptr;
                at = std::size_t(found - members.data());
            }
            frame.nextMember = at + 1;
            return &members[at];
        }

        void End() override
        {
            Frame& top = frames.back();
            if ((top.kind == Kind::Value || top.kind == Kind::Skipped) && top.depth > 0) {
                --top.depth;
                return;
            }
            if (top.kind == Kind::Value)
                ReadValue(*top.member, top.record, text);
            frames.pop_back();
        }

        const std::string rootName;
        const RecordRef rootRecord;
        const RecordListRef* const rootList;
        std::vector<Frame> frames;
        std::deque<RecordListRef> lists; // nested lists met so far; a deque keeps them in place
        std::string text; // the value being read, reused from member to member
        std::exception_ptr failure;
    };

    // A file as the writer made it is read without the library. Any other file, and one whose
    // values do not convert, is read once more by the library, which decides about it.
    template <typename MakeRead>
    void ReadFileEvents(const std::filesystem::path& path, MakeRead make)
    {
        try {
            detail::XmlFile file(path);
            if (make().RunPlain(file))
                return;
        } catch (...) {
        }
        make().Run(path);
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
    DocumentText text;
    text.Record(record.Type().Name(), record, 0);
    return text.Take();
}

std::string XmlSerializer::WriteList(ConstRecordListRef list)
{
    DocumentText text;
    text.List(ListElementName(list.ElementType()), list, 0);
    return text.Take();
}

void XmlSerializer::WriteRecord(ConstRecordRef record, const TextPieces& write)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "no record to write");
    DocumentText text(&write);
    text.Record(record.Type().Name(), record, 0);
    text.Finish();
}

void XmlSerializer::WriteList(ConstRecordListRef list, const TextPieces& write)
{
    DocumentText text(&write);
    text.List(ListElementName(list.ElementType()), list, 0);
    text.Finish();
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
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "no record to read into");
    StreamingRead(record.Type().Name(), record, nullptr).Run(text);
}

void XmlSerializer::ReadRecordFile(const std::filesystem::path& path, RecordRef record)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "no record to read into");
    ReadFileEvents(path, [&] { return StreamingRead(record.Type().Name(), record, nullptr); });
}

void XmlSerializer::ReadListFile(const std::filesystem::path& path, RecordListRef list)
{
    ReadFileEvents(
        path, [&] { return StreamingRead(ListElementName(list.ElementType()), {}, &list); });
}

void XmlSerializer::ReadList(const XmlNavigator& element, RecordListRef list)
{
    RequireRoot(element, ListElementName(list.ElementType()));
    ReadListElements(element, list);
}

void XmlSerializer::ReadList(std::string_view text, RecordListRef list)
{
    StreamingRead(ListElementName(list.ElementType()), {}, &list).Run(text);
}

} // namespace platform
