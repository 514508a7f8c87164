/*
 * Describes TrustedCertificate to the platform's record runtime as a record with two named fields,
 * host and certificate.
 */
#include "core/TrustedCertificate.h"

#include "platform/runtime/RecordDescription.h"

const platform::RecordType& DescribeRecord(platform::TypeTag<TrustedCertificate>)
{
    // Built on the first call and returned by every later one.
    static const platform::RecordType type
        = platform::RecordDescription<TrustedCertificate>("TrustedCertificate")
              .Field("host", &TrustedCertificate::host)
              .Field("certificate", &TrustedCertificate::certificate);
    return type;
}
