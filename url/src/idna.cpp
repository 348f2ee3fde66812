#include <unicode/uidna.h>

#include <memory>
#include <string>

#include "code_points.hpp"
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

std::optional<std::string> icu_to_ascii(std::string_view domain) {
    const UIDNA* idna = uts46();
    if (idna == nullptr) return std::nullopt;
    std::string out(domain.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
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
