#pragma once

// The texts of the program's alerts. A tapped button is recognised by its title folded to lower
// case (ASCII letters only, the same in every locale), so each question's acting button has a
// key that is its title folded, and the other button's title must never fold to that key.

#include "platform/foundation/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view AlertTitle = "Calyxo";
inline constexpr std::string_view CancelButtonTitle = "Cancel";
inline constexpr std::string_view DismissButtonTitle = "OK";
inline constexpr std::string_view NoAnswerMessage = "The server did not answer.";

// Bundle image drawn behind every alert.
inline constexpr std::string_view AlertBackdropImage = "AlertBackdrop";

inline constexpr std::string_view ClearQueueQuestionText = "Remove every song from the queue?";
inline constexpr std::string_view ClearQueueConfirmTitle = "Clear Queue";
inline constexpr std::string_view ClearQueueDeclineTitle = "Keep";
inline constexpr std::string_view ClearQueueConfirmKey = "clear queue";

// {0} is the server's host.
inline constexpr std::string_view CertificateQuestionText
    = "The server {0} presented a certificate that could not be verified. Trust this "
      "certificate for {0} from now on?";
// {0} is the server's host. Said instead of the question when no certificate of that host can
// be offered, so only the cancel button is there.
inline constexpr std::string_view UntrustedCertificateText
    = "The certificate of the server {0} is not trusted.";
inline constexpr std::string_view CertificateAcceptTitle = "Trust";
inline constexpr std::string_view CertificateAcceptKey = "trust";

// The row action menu (also the search results' menu). The actions are told apart by their
// titles folded to lower case, so no two of these may fold alike.
inline constexpr std::string_view PlayNowTitle = "Play Now";
inline constexpr std::string_view AddToQueueTitle = "Add to Queue";
inline constexpr std::string_view RemoveFromCacheTitle = "Remove from Cache";
// Around the queue's maximum length, in decimal.
inline constexpr std::string_view QueueFullMessageStart = "The queue is full: it holds at most ";
inline constexpr std::string_view QueueFullMessageEnd = " songs.";

// Text from the server (an error message, an entry's title) as an alert shows it: cut to at
// most MaxServerTextCodePoints, ending in "…", so a hostile server can't flood the screen.
inline constexpr std::size_t MaxServerTextCodePoints = 500;
inline std::string ServerTextForAlert(std::string_view text)
{
    return platform::CutToCodePoints(text, MaxServerTextCodePoints);
}

// Whether key is title with its ASCII letters in lower case.
constexpr bool IsFoldedTitle(std::string_view key, std::string_view title)
{
    if (key.size() != title.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = title[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != key[i])
            return false;
    }
    return true;
}

static_assert(IsFoldedTitle(CertificateAcceptKey, CertificateAcceptTitle));
static_assert(IsFoldedTitle(ClearQueueConfirmKey, ClearQueueConfirmTitle));
static_assert(!IsFoldedTitle(CertificateAcceptKey, CancelButtonTitle));
static_assert(!IsFoldedTitle(ClearQueueConfirmKey, ClearQueueDeclineTitle));
