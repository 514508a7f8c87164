#pragma once

#include <cstdint>

// What a GeneralAlertDelegate does when one of its alert's buttons is tapped.
enum class AlertKind : std::int32_t {
    None = 0, // made by the plain constructor: acts on no tap
    GeneralFailure = 1, // a fetch failed and there is no answer to show
    ServerError = 2, // the server's reply reported an error
    CertificateQuestion = 3, // trust a server certificate that failed validation
    ClearQueueConfirmation = 4, // clear the play queue
};
