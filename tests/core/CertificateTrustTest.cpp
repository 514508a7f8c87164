/*
 * Checks the certificate trust helpers with no network. CertificateText turns DER bytes into hex
 * text, and SameCertificateText compares two such texts. AcceptsServerCertificate decides from a
 * trusted list, the connection's host, the presented text and the platform's policy errors. Its
 * cases run as one parameterised test, each named after its case.
 */
#include "core/CertificateTrust.h"

#include <gtest/gtest.h>

#include <vector>

using platform::PolicyErrors;

namespace {

TEST(CertificateTextTest, IsUpperCaseHexOfEveryByteInOrder)
{
    // Empty input gives empty text. Each byte becomes two upper-case digits, so six bytes give
    // twelve characters, and 0x0F keeps its leading zero as 0F.
    EXPECT_EQ(CertificateText(std::vector<std::uint8_t> {}), "");
    EXPECT_EQ(CertificateText(std::vector<std::uint8_t> { 0x00, 0x0F, 0xA5, 0xFF, 0x30, 0x82 }),
        "000FA5FF3082");
    // The comparison ignores the letter case of the digits, but the lengths must match and every
    // digit must be equal.
    EXPECT_TRUE(SameCertificateText("000fa5ff3082", "000FA5FF3082"));
    EXPECT_FALSE(SameCertificateText("000FA5FF3082", "000FA5FF308"));
    EXPECT_FALSE(SameCertificateText("000FA5FF3082", "000FA5FF3083"));
}

// One decision: a trusted list, a host, a presented certificate text, the platform's errors and
// the expected answer.
struct DecisionCase {
    const char* name;
    std::vector<TrustedCertificate> trusted;
    const char* host;
    const char* certificate;
    PolicyErrors errors;
    bool accepted;
};

// Makes gtest name a failing case by its name rather than by its raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }

class TrustDecisionTest : public testing::TestWithParam<DecisionCase> { };

TEST_P(TrustDecisionTest, Decides)
{
    const DecisionCase& c = GetParam();
    EXPECT_EQ(AcceptsServerCertificate(c.trusted, c.host, c.certificate, c.errors), c.accepted);
}

const std::vector<TrustedCertificate> OneEntry { { "localhost", "30820AB1" } };
const std::vector<TrustedCertificate> TwoForOneHost {
    { "localhost", "30820AB1" },
    { "localhost", "30820CD2" },
};

// With no policy errors the answer is true whatever the list holds. With errors, some entry must
// match the host exactly, letter case included, and the whole text, with digit case ignored. A
// name mismatch is then accepted too, while a prefix of the text is not.
INSTANTIATE_TEST_SUITE_P(Cases, TrustDecisionTest,
    testing::Values(DecisionCase { "PlatformTrustedNeedsNoEntry", {}, "localhost", "30820AB1",
                        PolicyErrors::None, true },
        DecisionCase {
            "PlatformTrustedWhateverTheList", OneEntry, "other", "FFFF", PolicyErrors::None, true },
        DecisionCase { "UntrustedWithoutEntries", {}, "localhost", "30820AB1",
            PolicyErrors::ChainErrors, false },
        DecisionCase {
            "MatchingEntry", OneEntry, "localhost", "30820AB1", PolicyErrors::ChainErrors, true },
        DecisionCase { "MatchingEntryDespiteNameMismatch", OneEntry, "localhost", "30820AB1",
            PolicyErrors::ChainErrors | PolicyErrors::NameMismatch, true },
        DecisionCase { "StoredDigitsInLowerCase", { { "localhost", "30820ab1" } }, "localhost",
            "30820AB1", PolicyErrors::ChainErrors, true },
        DecisionCase { "SameCertificateOtherHost", OneEntry, "127.0.0.1", "30820AB1",
            PolicyErrors::ChainErrors, false },
        DecisionCase { "HostInOtherLetterCase", OneEntry, "LocalHost", "30820AB1",
            PolicyErrors::ChainErrors, false },
        DecisionCase { "RenewedCertificate", OneEntry, "localhost", "30820AB2",
            PolicyErrors::ChainErrors, false },
        DecisionCase { "PrefixOfTrustedText", OneEntry, "localhost", "30820A",
            PolicyErrors::ChainErrors, false },
        DecisionCase { "FirstOfTwoForOneHost", TwoForOneHost, "localhost", "30820AB1",
            PolicyErrors::ChainErrors, true },
        DecisionCase { "SecondOfTwoForOneHost", TwoForOneHost, "localhost", "30820CD2",
            PolicyErrors::ChainErrors, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
