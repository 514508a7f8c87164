/*
 * Turns a list format, server and id into a file in the answer cache, and reads and writes the XML
 * answers kept there. ListAnswerFile gives the path the other two take; a read deletes a file that
 * won't parse, and a write drops its own failure.
 */
#include "screens/ListAnswerCache.h"

#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"
#include "platform/xml/AtomicFile.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

std::optional<fs::path> ListAnswerFile(
    std::string_view format, std::string_view serverAddress, std::string_view id)
{
    std::string name
        = platform::Format(format, { platform::WithoutUserInfo(serverAddress), std::string(id) });
    // '/' would name a subfolder; with FolderAnswerFormat, server host:8080 and id 7 give
    // folder-host_8080-7.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ':', '_');
    fs::path folder = platform::DocumentsFolder() / AnswerCacheFolder;
    std::error_code error;
    // A failure here is left for the later read or write to meet.
    fs::create_directories(folder, error);
    return FileInFolder(folder, name);
}

std::optional<platform::XmlDocument> ReadListAnswer(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return std::nullopt;
    try {
        return platform::XmlDocument::ParseFile(file);
    } catch (const platform::Failure&) {
        fs::remove(file, error);
        return std::nullopt;
    }
}

void WriteListAnswer(const fs::path& file, std::string_view text)
{
    try {
        platform::WriteFileAtomically(file, text);
    } catch (const platform::Failure&) {
        // The list is shown all the same, only without a fresh copy.
    }
}
