// Parsing an index reply of 20,000 artists and walking its entries through our layer, against
// libxml2 alone on the same bytes: xmlReadMemory and a hand-written tree walk reading the same
// attributes, in turns.

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlLibrary.h"
#include "platform/xml/XmlSelection.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

namespace {

// Artist i goes under letter i % 26, so the 26 index elements hold 770 artists each for A to F and
// 769 for the rest (26 × 769 = 19,994, leaving 6).
constexpr int ArtistCount = 20000;

std::string IndexReply()
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<server-response xmlns="urn:calyxo:test-server" status="ok" version="1.2.0">
<indexes lastModified="1702400000000">
)";
    for (int letter = 0; letter < 26; ++letter) {
        text += "<index name=\"" + std::string(1, char('A' + letter)) + "\">\n";
        // Stepping by 26 from the letter keeps every name starting with its index's letter: i = 27
        // lands in index B as id "ar27", name "Brtist number 27".
        for (int i = letter; i < ArtistCount; i += 26)
            text += "<artist id=\"ar" + std::to_string(i) + "\" name=\"" + char('A' + letter)
                + "rtist number " + std::to_string(i) + "\"/>\n";
        text += "</index>\n";
    }
    text += "</indexes>\n</server-response>\n";
    return text;
}

// Only element nodes count. libxml2 keeps the newlines between elements as text nodes, and those
// must be skipped. The name is compared without its namespace.
bool Named(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE
        && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Sums the lengths of every artist's name and id, the same total OurWalk computes, so the two
// results can be checked against each other. XML_PARSE_NONET stops the parser from fetching
// anything over the network.
size_t ReferenceWalk(const std::string& bytes)
{
    xmlDocPtr doc = xmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    size_t total = 0;
    for (xmlNodePtr indexes = xmlDocGetRootElement(doc)->children; indexes;
         indexes = indexes->next) {
        if (!Named(indexes, "indexes"))
            continue;
        for (xmlNodePtr index = indexes->children; index; index = index->next) {
            if (!Named(index, "index"))
                continue;
            for (xmlNodePtr artist = index->children; artist; artist = artist->next) {
                if (!Named(artist, "artist"))
                    continue;
                for (const char* attribute : { "name", "id" }) {
                    xmlChar* value
                        = xmlGetProp(artist, reinterpret_cast<const xmlChar*>(attribute));
                    total += std::strlen(reinterpret_cast<const char*>(value));
                    xmlFree(value);
                }
            }
        }
    }
    xmlFreeDoc(doc);
    return total;
}

// The s: prefix in the path marks the steps that ReferenceWalk matches by local name only.
size_t OurWalk(const std::string& bytes)
{
    platform::XmlDocument doc = platform::XmlDocument::Parse(bytes);
    platform::XmlSelection selection(doc, 's');
    size_t total = 0;
    for (const auto& artist : selection.Select("/*/s:indexes/s:index/s:artist")) {
        total += artist.Attribute("name")->size();
        total += artist.Attribute("id")->size();
    }
    return total;
}

void IndexReplyWalk(benchmark::State& state)
{
    platform::InitializeXml();
    // The reply is built once, outside the timed loop, so neither side's time includes building
    // it.
    const std::string bytes = IndexReply();
    bench::PairedRuns runs;
    for (auto _ : state) {
        size_t a = 0;
        size_t b = 0;
        bench::MeasurePair(
            runs,
            [&] {
                auto start = bench::BenchClock::now();
                a = OurWalk(bytes);
                return bench::MillisecondsSince(start);
            },
            [&] {
                auto start = bench::BenchClock::now();
                b = ReferenceWalk(bytes);
                return bench::MillisecondsSince(start);
            });
        // Equal totals show that both walks read the same attributes; otherwise the row is
        // reported as an error.
        if (a != b)
            state.SkipWithError("the walks disagree");
    }
    runs.Report(state, "ms", "libxml2 parse and tree walk of the same bytes");
}

} // namespace

// Fifteen pairs: ReferenceFirst is true when an odd count is stored, so iterations alternate
// ours-first and reference-first, 8 and 7 of each. Each median is the middle value of 15 sorted
// ones.
BENCHMARK(IndexReplyWalk)->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
