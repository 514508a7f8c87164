/*
 * Keeps one cached index answer per server address, naming each file after the cleaned address and
 * the server's stamp. Reading lists the folder with a wildcard built from that name and parses the
 * first match. Writing stores the new answer atomically, then deletes every other index answer
 * file, whatever server it belongs to.
 */
#include "core/IndexAnswerCache.h"

#include "core/FileNames.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"
#include "platform/xml/AtomicFile.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

std::string IndexAnswerName(std::string_view serverAddress)
{
    std::string name
        = platform::Format(IndexCacheName, { platform::WithoutUserInfo(serverAddress) });
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

std::optional<std::string> IndexAnswerFileName(
    std::string_view serverAddress, std::string_view stamp)
{
    std::string name = IndexAnswerName(serverAddress);
    name += IndexStampSeparator;
    name += stamp;
    // The whole name is checked after joining. The stamp comes from the server and may hold '/' or
    // NUL, even though the address part has none left.
    if (!IsFileName(name))
        return std::nullopt;
    return name;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern)
{
    // Greedy match with one back-track point: linear for the patterns used here.
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        // Matching "abcbd" against "a*bd": the star is met at n=1, and 'c' then fails against 'd'.
        // So p goes back past the star and n retries from 2, then from 3, where "bd" matches to
        // the end.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest; an empty pattern matches only an empty name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

namespace {

// The names in folder matching pattern, in listing order; none when the folder can't be read.
std::vector<fs::path> Matches(const fs::path& folder, std::string_view pattern)
{
    std::vector<fs::path> found;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing; the loop stops
    // at the first error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && MatchesWildcard(it->path().filename().string(), pattern))
            found.push_back(it->path());
    }
    return found;
}

} // namespace

std::vector<fs::path> IndexAnswerFiles(const fs::path& folder, std::string_view serverAddress)
{
    // The separator belongs to the pattern: without it the answer of a server at port 47 would
    // be taken for that of the same host at port 4747.
    std::string pattern = IndexAnswerName(serverAddress);
    pattern += IndexStampSeparator;
    pattern += WildcardSuffix;
    return Matches(folder, pattern);
}

std::optional<platform::XmlDocument> ReadCachedIndexAnswer(
    const fs::path& folder, std::string_view serverAddress)
{
    std::error_code error;
    // The result of making the folder is ignored: a failure just leaves no files to list.
    fs::create_directories(folder, error);
    std::vector<fs::path> files = IndexAnswerFiles(folder, serverAddress);
    if (files.empty())
        return std::nullopt;
    try {
        // The first file in listing order is the one taken.
        return platform::XmlDocument::ParseFile(files.front());
    } catch (const platform::Failure&) {
        fs::remove(files.front(), error);
        return std::nullopt;
    }
}

bool WriteIndexAnswer(const fs::path& folder, std::string_view serverAddress,
    std::string_view stamp, std::string_view text)
{
    std::optional<std::string> name = IndexAnswerFileName(serverAddress, stamp);
    if (!name)
        return false;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw platform::Failure(
            platform::FailureKind::Io, "can't make the answer cache folder: " + error.message());
    fs::path target = folder / *name;
    platform::WriteFileAtomically(target, text);
    for (const fs::path& older : Matches(folder, AnswerCachePattern)) {
        if (older.filename() != target.filename())
            fs::remove(older, error);
    }
    return true;
}
