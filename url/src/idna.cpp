#include <unicode/uidna.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "code_points.hpp"
#include "punycode.hpp"
#include "url/host.hpp"

namespace kurl {
namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 object is immutable once opened, so one shared instance serves every thread.
const UIDNA* uts46() {
    static const std::unique_ptr<UIDNA, IdnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? idna : nullptr);
    }();
    return instance.get();
}

// ICU always checks hyphens and DNS lengths; the non-strict mode wants neither.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// ASCII input skips UTS #46 entirely (lowercasing is all it would do), so labels that merely
// look like Punycode are kept as written rather than validated.
bool is_ascii(std::string_view domain) {
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

using IcuConversion = decltype(&uidna_nameToASCII_UTF8);

// U_INPUT_TOO_LONG_ERROR comes back as such, for the caller to take another route.
std::optional<std::string> icu_convert(IcuConversion convert, std::string_view domain,
                                       UErrorCode& status) {
    const UIDNA* idna = uts46();
    if (idna == nullptr) return std::nullopt;
    std::string out(domain.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t length = convert(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                 out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// ICU's Punycode stops at 1,000 code points a label. Its to-Unicode conversion does the same
// mapping, normalisation and checks without encoding, so the long labels are encoded here.
std::optional<std::string> long_labels_to_ascii(std::string_view domain) {
    UErrorCode status = U_ZERO_ERROR;
    const auto processed = icu_convert(uidna_nameToUnicodeUTF8, domain, status);
    if (!processed) return std::nullopt;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = processed->find('.', start);
        const std::string_view label =
            std::string_view(*processed)
                .substr(start, dot == std::string::npos ? dot : dot - start);
        if (is_ascii(label)) {
            out += label;
        } else {
            const auto code_points =
                icu::UnicodeString::fromUTF8(icu::StringPiece(label.data(), label.size()));
            std::u32string utf32(static_cast<std::size_t>(code_points.countChar32()), U'\0');
            UErrorCode utf32_status = U_ZERO_ERROR;
            code_points.toUTF32(reinterpret_cast<UChar32*>(utf32.data()),
                                static_cast<int32_t>(utf32.size()), utf32_status);
            const auto encoded = detail::punycode_encode(utf32);
            if (U_FAILURE(utf32_status) || !encoded) return std::nullopt;
            out += "xn--" + *encoded;
        }
        if (dot == std::string::npos) return out;
        out += '.';
        start = dot + 1;
    }
}

std::optional<std::string> icu_to_ascii(std::string_view domain) {
    UErrorCode status = U_ZERO_ERROR;
    auto result = icu_convert(uidna_nameToASCII_UTF8, domain, status);
    if (status == U_INPUT_TOO_LONG_ERROR) return long_labels_to_ascii(domain);
    return result;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    std::optional<std::string> result;
    if (!is_ascii(domain)) {
        result = icu_to_ascii(domain);
        if (!result) return std::nullopt;
    } else {
        result.emplace(domain);
        for (char& c : *result) c = (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c;
    }
    if (result->empty()) return std::nullopt;
    for (char c : *result) {
        if (detail::is_forbidden_domain_code_point(c)) return std::nullopt;
    }
    return result;
}

}  // namespace kurl
