#pragma once

#include "platform/runtime/MemberDescription.h"

#include <string>

// A server certificate the user chose to trust.
struct TrustedCertificate {
    std::string host; // as the request's address gives it
    std::string certificate; // the text form the certificate check computes
};

const platform::RecordType& DescribeRecord(platform::TypeTag<TrustedCertificate>);
